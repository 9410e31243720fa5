# tovrik_component(NAME [DEPS target...] [TEST_DEPS target...] [SOURCE_DIRS subdir...])
#
# Declares the component in the current folder: every .cpp beside this CMakeLists.txt that is not a test
# becomes the static library tovrik_<NAME>; every *_test.cpp goes into one test program tovrik_<NAME>_test,
# registered with ctest test by test. Nested components call this from their own folder.
function(tovrik_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;SOURCE_DIRS" ${ARGN})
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
    # Listing the tests of a sanitized program on a loaded or small machine can take longer than the default
    # five seconds; a timed-out listing fails the whole program's tests.
    gtest_discover_tests(${target}_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "TOVRIK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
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
