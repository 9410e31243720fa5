tovrik_fuzz_target(xml_tokenizer ${CMAKE_CURRENT_LIST_DIR}/xml_tokenizer.cpp tovrik_xml)
