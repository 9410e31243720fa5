# Our validator of the schema subset on a 32 MiB map document against the exported map schema, and the profile
# schema set on a 32 MiB profile report; bench/schemas.sh sets both against python's jsonschema on the same texts.
add_executable(bench_schemas ${CMAKE_CURRENT_LIST_DIR}/schemas.cpp)
target_link_libraries(bench_schemas PRIVATE tovrik_schemas tovrik_mapdoc tovrik_profile tovrik_json benchmark::benchmark)
