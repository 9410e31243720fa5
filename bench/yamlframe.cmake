# The YAML descriptor frame at the collector's caps: Finish over 4,096 YAML candidates (16 MiB).
# bench/yamlframe.sh compares it with PyYAML's C loader parsing the same files.
add_executable(bench_yamlframe ${CMAKE_CURRENT_LIST_DIR}/yamlframe.cpp)
target_link_libraries(bench_yamlframe PRIVATE tovrik_deployables benchmark::benchmark)
