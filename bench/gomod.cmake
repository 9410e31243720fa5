add_executable(bench_gomod ${CMAKE_CURRENT_LIST_DIR}/gomod_bench.cpp)
target_link_libraries(bench_gomod PRIVATE tovrik_gomod tovrik_json benchmark::benchmark)
