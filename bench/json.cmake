add_executable(bench_json_tokenize ${CMAKE_CURRENT_LIST_DIR}/json_tokenize_bench.cpp)
target_link_libraries(bench_json_tokenize PRIVATE tovrik_json benchmark::benchmark)

# The writer on a generated map written indented (the count pass, the writing pass, both) and on quoting alone.
add_executable(bench_json_writer ${CMAKE_CURRENT_LIST_DIR}/json_writer_bench.cpp)
target_link_libraries(bench_json_writer PRIVATE tovrik_mapdoc tovrik_json benchmark::benchmark)
