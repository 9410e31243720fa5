# tovrik_register_tests(PROGRAM SOURCE...): the cases of a test program become ctest tests. By default the
# program runs as shards, PROGRAM.shard_I_of_N, each a share of about TOVRIK_TEST_SHARD_CASES of its cases
# (GoogleTest's own sharding: case K runs in shard K mod N), since a sanitized process costs up to a CPU second to
# start and exit, which over two thousand cases was most of a run on a small machine; 32 cases keep some hundred
# shards, enough for ctest to keep a few processors busy, with half the starts of 16. Every case still runs, and
# a failing shard's output (ctest --output-on-failure) names each failed case. With -DTOVRIK_TEST_PER_CASE=ON
# every case is a ctest test of its own (Suite.Case), found by listing the program before the run.
set(TOVRIK_TEST_SHARD_CASES 32 CACHE STRING "Test cases in one shard of a test program")
option(TOVRIK_TEST_PER_CASE "Register every test case as its own ctest test" OFF)
# Cases listed in OWN_PROCESS (Suite.Case) check what a process does before its first use of something, so each
# runs as a ctest test of its own, PROGRAM.Suite.Case, and the shards leave it out.
# Every test's git runs with automatic housekeeping off. A fixture's commit of some 7,000 objects or more starts
# `git gc --auto` in the background, which packs refs and objects while the test goes on: the test's next commit
# then fails to lock its branch, or a run reads a loose object the repack has just removed. The settings come as
# GIT_CONFIG_COUNT's command-line configuration, so they hold however a fixture starts git and whatever
# GIT_CONFIG_GLOBAL it names; tovrik reads no configuration from its environment. Packs are made on one thread,
# so that a repository a test makes packs the same every time (testsupport/git_env.h says why; its fixtures add the
# setting again after these).
set(TOVRIK_TEST_GIT_ENVIRONMENT "GIT_CONFIG_COUNT=3;GIT_CONFIG_KEY_0=gc.auto;GIT_CONFIG_VALUE_0=0"
                                "GIT_CONFIG_KEY_1=maintenance.auto;GIT_CONFIG_VALUE_1=false"
                                "GIT_CONFIG_KEY_2=pack.threads;GIT_CONFIG_VALUE_2=1")
# The TSan configuration registers the test programs of what runs on several threads only: the scan with its
# collectors and their finishes, the base library's parallel loops and queues, the threads, the Git store and its
# caches, the directory digest, the JSON writer and the map run (and tests/e2e/ the map and scan runs with 16
# workers). `cmake --build build/tsan --target tovrik_tsan` builds them and the programs their tests run.
set(TOVRIK_TSAN_PROGRAMS
  tovrik_platform_thread_test tovrik_base_test tovrik_platform_test tovrik_json_test tovrik_gitvault_test
  tovrik_treehash_test tovrik_scanner_test tovrik_declarations_test tovrik_deployables_test tovrik_formats_test
  tovrik_lockfiles_test tovrik_environments_test tovrik_structure_test tovrik_maprun_test)
function(tovrik_register_tests program)
  cmake_parse_arguments(ARG "" "" "OWN_PROCESS" ${ARGN})
  if(CMAKE_BUILD_TYPE STREQUAL "TSan" AND NOT program IN_LIST TOVRIK_TSAN_PROGRAMS)
    return()
  endif()
  # Paths reach the tests at run time, never as compile definitions: objects stay the same in every checkout.
  set(environment "TOVRIK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOVRIK_BIN=$<TARGET_FILE:tovrik>"
                  "TOVRIK_STRUCTURE_WORKER=$<TARGET_FILE:tovrik_structure_test_worker>"
                  ${TOVRIK_TEST_GIT_ENVIRONMENT})
  if(TOVRIK_TEST_PER_CASE)
    # Listing the tests of a sanitized program on a loaded or small machine can take longer than the default
    # five seconds; a timed-out listing fails the whole program's tests.
    # The discovered tests' properties lose a list's separators, so the variables are given by `cmake -E env`
    # around the program instead.
    set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${environment})
    gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    return()
  endif()
  # The cases are counted in the sources (a parameterised pattern counts once): the count only sizes the shards.
  set(cases 0)
  foreach(source ${ARG_UNPARSED_ARGUMENTS})
    file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH lines count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + ${TOVRIK_TEST_SHARD_CASES} - 1) / ${TOVRIK_TEST_SHARD_CASES}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(filter "*")
  if(ARG_OWN_PROCESS)
    list(JOIN ARG_OWN_PROCESS ":" alone)
    set(filter "-${alone}")
    foreach(case ${ARG_OWN_PROCESS})
      add_test(NAME ${program}.${case} COMMAND ${program} --gtest_filter=${case})
      set_tests_properties(${program}.${case} PROPERTIES ENVIRONMENT "${environment}")
    endforeach()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${program}.shard_${number}_of_${shards})
    add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# tovrik_test_sources(VARIABLE PROGRAM SOURCE...): the sources a test program is compiled from. In the test
# configuration its files are compiled in batches of TOVRIK_UNITY_BATCH, each batch one translation unit, so that
# the headers they share are parsed, and their inline functions and GoogleTest's templates instantiated and
# compiled, once a batch instead of once a file. A batch is a file in the build folder that includes its test files
# by their path under src/ (the include root): it reads the same in every checkout, so the compiler cache serves
# it to another clone of the same commit (CMake's own unity files name the files by absolute path). The test files
# stay sources of the program, as headers, so that an edit of one rebuilds its batch.
# A batch could hide a missing include of a file behind the one before it: the release configuration, which builds
# the tests whenever GoogleTest is there, compiles every file alone, and so does -DTOVRIK_UNITY_TESTS=OFF here.
# A file whose own names collide with another's in its batch is listed in tovrik_unity_alone (its path under src/)
# and compiled alone.
if(TOVRIK_SANITIZED)
  set(tovrik_unity_default ON)
else()
  set(tovrik_unity_default OFF)
endif()
option(TOVRIK_UNITY_TESTS "Compile the test programs' files in batches" ${tovrik_unity_default})
set(TOVRIK_UNITY_BATCH 8 CACHE STRING "Test files in one translation unit of a test program")
set(tovrik_unity_alone
  assessment/entry_points_test.cpp
  cli/capabilities_command_test.cpp
  cli/compare_command_test.cpp
  deployables/aspire_test.cpp
  deployables/compose_test.cpp
  focus/plan_test.cpp
  gitvault/format/packfile/packfile_test.cpp
  gomod/oracle_test.cpp
  intentmap/config_files_test.cpp
  intentmap/contracts_detector_test.cpp
  intentmap/contracts_test.cpp
  intentmap/detector_test.cpp
  intentmap/entry_declarations_test.cpp
  intentmap/go_source_test.cpp
  intentmap/jvm_imports_oracle_test.cpp
  intentmap/ports_test.cpp
  intentmap/python_source_test.cpp
  intentmap/source_lexer_test.cpp
  json/value_test.cpp
  lockfiles/npm_association_test.cpp
  lockfiles/nuget_association_test.cpp
  mapbuild/intent_test.cpp
  mapbuild/runs_test.cpp
  platform/named_file_test.cpp
  projects/jvm_test.cpp
  scanner/git_snapshot_test.cpp
  scanner/report_builder_test.cpp
  scanner/revision_test.cpp
  scanner/scan_test.cpp
  scanner/tree_walk_test.cpp
  schemas/profile_test.cpp
  schemas/schemas_test.cpp
  schemas/validator_test.cpp
  vexalang/data/ident_generated_test.cpp
  vexalang/data/language_info_test.cpp
  vexalang/data/paths_test.cpp
)
function(tovrik_test_sources variable program)
  set(sources ${ARGN})
  if(NOT TOVRIK_UNITY_TESTS)
    set(${variable} ${sources} PARENT_SCOPE)
    return()
  endif()
  list(SORT sources)
  set(result)
  set(batch)
  set(index 0)
  list(LENGTH sources remaining)
  foreach(source ${sources})
    math(EXPR remaining "${remaining} - 1")
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${source})
    if(relative IN_LIST tovrik_unity_alone)
      list(APPEND result ${source})
    else()
      list(APPEND batch ${relative})
      set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND result ${source})
    endif()
    list(LENGTH batch size)
    if(size EQUAL TOVRIK_UNITY_BATCH OR (remaining EQUAL 0 AND size GREATER 0))
      set(content "// The test files of one batch of ${program}, compiled as one translation unit.\n")
      foreach(file ${batch})
        string(APPEND content "#include \"${file}\"\n")
      endforeach()
      set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_batches/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}")
      list(APPEND result ${batch_file})
      math(EXPR index "${index} + 1")
      set(batch)
    endif()
  endforeach()
  set(${variable} ${result} PARENT_SCOPE)
endfunction()

# tovrik_component(NAME [DEPS target...] [TEST_DEPS target...] [SOURCE_DIRS subdir...] [OWN_PROCESS case...])
#
# Declares the component in the current folder: every .cpp beside this CMakeLists.txt that is not a test
# becomes the static library tovrik_<NAME>; every *_test.cpp goes into one test program tovrik_<NAME>_test,
# registered with ctest in shards of cases (tovrik_register_tests below). Nested components call this from their
# own folder.
function(tovrik_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;SOURCE_DIRS;OWN_PROCESS" ${ARGN})
  set(source_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(test_globs ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(extra ${ARG_SOURCE_DIRS})
    list(APPEND source_globs ${CMAKE_CURRENT_SOURCE_DIR}/${extra}/*.cpp)
    list(APPEND test_globs ${CMAKE_CURRENT_SOURCE_DIR}/${extra}/*_test.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${source_globs})
  file(GLOB tests CONFIGURE_DEPENDS ${test_globs})
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  set(target tovrik_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    # The libraries are compiled at -Og in the test configuration: it leaves out the -O1 passes that cost the
    # most under the sanitizers (a third less CPU time over a sample of the libraries' files, for a few percent
    # more in their tests) and keeps every frame of a sanitizer's report.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Test,TSan>:-Og>)
    if(TARGET tovrik_library_pch AND NOT name MATCHES "^(base|platform_thread)$")
      target_precompile_headers(${target} REUSE_FROM tovrik_library_pch)
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TOVRIK_LIBRARIES ${target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(TOVRIK_TESTS AND tests)
    tovrik_test_sources(test_sources ${target}_test ${tests})
    add_executable(${target}_test ${test_sources})
    # The base library, which nearly every component has already, gives every test program the flags the shared
    # precompiled header was built with.
    target_link_libraries(${target}_test PRIVATE ${target} ${ARG_TEST_DEPS} tovrik_base GTest::gtest GTest::gmock
                          GTest::gtest_main)
    # Test programs are compiled unoptimised in the test configuration: their bodies are assertions and fixture
    # set-up, the code under test keeps its -O1, and optimising gtest's expansions under the sanitizers was most of
    # the build's time.
    target_compile_options(${target}_test PRIVATE $<$<CONFIG:Test,TSan>:-O0>)
    target_precompile_headers(${target}_test REUSE_FROM tovrik_test_pch)
    tovrik_register_tests(${target}_test ${tests} OWN_PROCESS ${ARG_OWN_PROCESS})
  endif()
endfunction()

# tovrik_shared_pch(TARGET OPTIMISATION LINK HEADER...): the object library TARGET whose precompiled header of
# HEADERs other targets reuse (REUSE_FROM), compiled at OPTIMISATION in the test configuration with the flags the
# libraries in LINK give (the base library brings what every component has from its own: -pthread and the
# dependencies' macros). A precompiled header built with other flags or macros than its user's is ignored, with a
# warning. The headers are named in angle brackets, by their path under an include folder, so that the file that
# includes them reads the same in every checkout. Beside the header, the checksum ccache hashes in its place
# (cmake/pch_checksum.sh says why).
function(tovrik_shared_pch target optimisation link)
  set(source ${CMAKE_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n")
  add_library(${target} OBJECT ${source})
  target_link_libraries(${target} PRIVATE ${link})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Test,TSan>:${optimisation}>)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/pch_checksum.sh
               ${CMAKE_CXX_COMPILER_LAUNCHER})
endfunction()

# GoogleTest's header, compiled once into a precompiled header that every test program reuses: it cuts about two
# of the five CPU seconds that header costs each test file. Every test file includes it anyway, so it hides no
# missing include of the code under test (GoogleMock, used by a few, stays an ordinary include; in the header it
# cost the others more than it saved these).
if(TOVRIK_TESTS)
  tovrik_shared_pch(tovrik_test_pch -O0 "GTest::gtest;tovrik_base" <gtest/gtest.h>)
endif()

# The headers most library files include, compiled once into a precompiled header that every library but the base
# library (which the header's own flags come from) reuses, with -DTOVRIK_LIBRARY_PCH=ON in the test configuration:
# parsing headers is some two fifths of the CPU time of a library file under the sanitizers, and over a sample of
# 53 library files the header cut 17 % of their CPU time (the files of embedded data and generated tables, which
# include almost nothing, skip it: loading it costs them more than they parse; tovrik_skip_library_pch below).
# The standard headers are most of it; ours among them are those that some two hundred to four hundred library
# files include. A file that needs one of them and forgets its include still fails in the release configuration,
# which compiles every file on its own, and which CI builds too (scripts/release_tests.sh). On in both sanitized
# configurations: a whole cold run of ./test.sh with it on 2 processors built in nine tenths of the time (15.5
# against 17.2 minutes), and CI builds the test, thread-sanitizer and release configurations one after another.
option(TOVRIK_LIBRARY_PCH "Compile the libraries with the shared precompiled header (sanitized configurations)" ON)
if(TOVRIK_LIBRARY_PCH AND TOVRIK_SANITIZED)
  tovrik_shared_pch(tovrik_library_pch -Og tovrik_base
    <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <set> <span> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>
    <base/error.h> <base/strings.h> <base/regex.h> <platform/fs.h>
    <json/tokenizer.h> <json/writer.h> <json/value.h> <json/record.h>
    <codemetrics/metrics.h> <profile/report.h> <profile/sections.h>)
endif()

# tovrik_skip_library_pch(): the library files of embedded data and generated tables compile without the shared
# precompiled header (called once every component is declared, so that generated sources are seen too).
function(tovrik_skip_library_pch)
  if(NOT TARGET tovrik_library_pch)
    return()
  endif()
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY TOVRIK_LIBRARIES)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(source MATCHES "(_table|_bytes|_data)\\.cpp$|/data/|/tovrik_schema_[a-z_]+\\.cpp$")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt (nested components).
function(tovrik_subcomponents)
  file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
