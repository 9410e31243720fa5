tovrik_fuzz_target(xml_tokenizer ${CMAKE_CURRENT_LIST_DIR}/xml_tokenizer.cpp tovrik_xml)
# The census inspection alone (it needs no scan engine).
tovrik_fuzz_target(xml_inspect ${CMAKE_CURRENT_LIST_DIR}/xml_inspect.cpp tovrik_xml tovrik_json tovrik_jsontext tovrik_base)
target_sources(fuzz_xml_inspect PRIVATE ${CMAKE_SOURCE_DIR}/src/formats/inspect.cpp)
