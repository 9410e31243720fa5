# The intent map's source token lexer and the import readers over its tokens: any bytes in any of the five
# languages lex within the bound, the recorded bracket matches decide as the backward searches do, and the JSX mask
# agrees with its element-by-element scans.
tovrik_fuzz_target(intentmap_lexer ${CMAKE_CURRENT_LIST_DIR}/intentmap_lexer.cpp tovrik_intentmap)
