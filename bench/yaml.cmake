add_executable(bench_yaml_decode ${CMAKE_CURRENT_LIST_DIR}/yaml_decode_bench.cpp)
target_link_libraries(bench_yaml_decode PRIVATE tovrik_yaml PkgConfig::YAML benchmark::benchmark)
