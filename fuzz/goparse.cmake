# Go source parser: any bytes parse or fail cleanly, with positions that match their offsets.
tovrik_fuzz_target(goparse_parse ${CMAKE_CURRENT_LIST_DIR}/goparse_parse.cpp tovrik_goparse)
