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
function(tovrik_register_tests program)
  cmake_parse_arguments(ARG "" "" "OWN_PROCESS" ${ARGN})
  # Paths reach the tests at run time, never as compile definitions: objects stay the same in every checkout.
  set(environment "TOVRIK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOVRIK_BIN=$<TARGET_FILE:tovrik>"
                  "TOVRIK_STRUCTURE_WORKER=$<TARGET_FILE:tovrik_structure_test_worker>")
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
    target_compile_options(${target} PRIVATE $<$<CONFIG:Test>:-Og>)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(TOVRIK_TESTS AND tests)
    add_executable(${target}_test ${tests})
    # The base library, which nearly every component has already, gives every test program the flags the shared
    # precompiled header was built with.
    target_link_libraries(${target}_test PRIVATE ${target} ${ARG_TEST_DEPS} tovrik_base GTest::gtest GTest::gmock
                          GTest::gtest_main)
    # Test programs are compiled unoptimised in the test configuration: their bodies are assertions and fixture
    # set-up, the code under test keeps its -O1, and optimising gtest's expansions under the sanitizers was most of
    # the build's time.
    target_compile_options(${target}_test PRIVATE $<$<CONFIG:Test>:-O0>)
    target_precompile_headers(${target}_test REUSE_FROM tovrik_test_pch)
    tovrik_register_tests(${target}_test ${tests} OWN_PROCESS ${ARG_OWN_PROCESS})
  endif()
endfunction()

# GoogleTest's header, compiled once into a precompiled header that every test program reuses: it cuts about two
# of the five CPU seconds that header costs each test file. Every test file includes it anyway, so it hides no
# missing include of the code under test (GoogleMock, used by a few, stays an ordinary include; in the header it
# cost the others more than it saved these). Its compile options and the macros it sees are those of every test
# program: a precompiled header built otherwise is ignored, with a warning.
if(TOVRIK_TESTS)
  set(tovrik_test_pch_source ${CMAKE_BINARY_DIR}/tovrik_test_pch.cpp)
  file(CONFIGURE OUTPUT ${tovrik_test_pch_source} CONTENT "// The precompiled header's own translation unit.\n")
  add_library(tovrik_test_pch OBJECT ${tovrik_test_pch_source})
  # The base library brings what every test program has from its component (-pthread among the flags).
  target_link_libraries(tovrik_test_pch PRIVATE GTest::gtest tovrik_base)
  target_compile_options(tovrik_test_pch PRIVATE $<$<CONFIG:Test>:-O0>)
  target_precompile_headers(tovrik_test_pch PRIVATE <gtest/gtest.h>)
  # Beside the header, the checksum ccache hashes in its place (cmake/pch_checksum.sh says why).
  set_property(TARGET tovrik_test_pch PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/pch_checksum.sh
               ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt (nested components).
function(tovrik_subcomponents)
  file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
