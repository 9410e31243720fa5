tovrik_fuzz_target(xml_tokenizer ${CMAKE_CURRENT_LIST_DIR}/xml_tokenizer.cpp tovrik_xml)
# The census inspection alone: the link takes only inspect.cpp's object from the format census library (it needs
# no scan engine), so that file is compiled once.
tovrik_fuzz_target(xml_inspect ${CMAKE_CURRENT_LIST_DIR}/xml_inspect.cpp tovrik_formats)
