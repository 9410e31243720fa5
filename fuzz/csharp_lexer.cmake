# The app host C# lexer, reader and alias inspection: any bytes lex or fail with a documented error, and every
# token keeps its extent, text and line.
tovrik_fuzz_target(csharp_lexer ${CMAKE_CURRENT_LIST_DIR}/csharp_lexer.cpp tovrik_deployables)
# In the test build, the replay also reads the oracle test's tree (app hosts and other real-shaped sources).
if(TOVRIK_TESTS AND NOT TOVRIK_FUZZ)
  file(GLOB_RECURSE csharp_lexer_tree CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/deployables/testdata/aspire/tree/*)
  add_test(NAME fuzz_replay_csharp_lexer_tree COMMAND fuzz_csharp_lexer ${csharp_lexer_tree})
endif()
