# The classifier's model trainer (tools/trainer/) and its held-out evaluation.
add_library(tovrik_trainer_lib STATIC trainer/model_writer.cpp trainer/training.cpp)
target_include_directories(tovrik_trainer_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/trainer)
target_link_libraries(tovrik_trainer_lib PUBLIC tovrik_vexalang_tokenizer tovrik_base)

add_executable(tovrik_trainer trainer/trainer_main.cpp)
target_link_libraries(tovrik_trainer PRIVATE tovrik_trainer_lib tovrik_vexalang_data)

add_executable(tovrik_classifier_eval trainer/evaluate_main.cpp)
target_link_libraries(tovrik_classifier_eval PRIVATE tovrik_vexalang)

if(TOVRIK_TESTS)
  add_executable(tovrik_trainer_test trainer/training_test.cpp)
  target_link_libraries(tovrik_trainer_test PRIVATE tovrik_trainer_lib tovrik_vexalang
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(tovrik_trainer_test PRIVATE $<$<CONFIG:Test,TSan>:-O0>)
  # Like a component's test program: the shared GoogleTest header (the trainer library brings the base library's
  # flags) and its cases run as shards (cmake/component.cmake).
  target_precompile_headers(tovrik_trainer_test REUSE_FROM tovrik_test_pch)
  tovrik_register_tests(tovrik_trainer_test ${CMAKE_CURRENT_SOURCE_DIR}/trainer/training_test.cpp)

  # The corpus collectors, on mirrors the test makes with git.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME tovrik_trainer_collect_test COMMAND ${Python3_EXECUTABLE} -m unittest -v collect_test
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/trainer)
  set_tests_properties(tovrik_trainer_collect_test PROPERTIES ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
