# Document schemas: the validator of the schema subset on arbitrary schemas and documents.
tovrik_fuzz_target(schemas_validate ${CMAKE_CURRENT_LIST_DIR}/schemas_validate.cpp tovrik_schemas tovrik_json)
