# Go source parser: any bytes parse or fail cleanly, with positions that match their offsets.
tovrik_fuzz_target(goparse_parse ${CMAKE_CURRENT_LIST_DIR}/goparse_parse.cpp tovrik_goparse)
# In the test build, the replay also reads the oracle test's fixtures (valid and invalid Go files) as its corpus.
if(TOVRIK_TESTS AND NOT TOVRIK_FUZZ)
  add_test(NAME fuzz_replay_goparse_fixtures COMMAND fuzz_goparse_parse
                                                     ${CMAKE_SOURCE_DIR}/tests/goparse_oracle/fixtures)
endif()
