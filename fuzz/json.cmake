tovrik_fuzz_target(json_tokenizer ${CMAKE_CURRENT_LIST_DIR}/json_tokenizer.cpp tovrik_json)
