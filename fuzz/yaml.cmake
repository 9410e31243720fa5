# YAML layer: stream decoding under small bounds, the text form.
tovrik_fuzz_target(yaml_decode ${CMAKE_CURRENT_LIST_DIR}/yaml_decode.cpp tovrik_yaml)
