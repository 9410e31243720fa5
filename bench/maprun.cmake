# The map road's run-level code: the cost of an allocation with the heap sampler's allocation functions (sampling
# off, and on at the 512 KiB rate), the encoding of a CPU profile of 10,000 stacks, and the settings resolution.
add_executable(bench_maprun ${CMAKE_CURRENT_LIST_DIR}/maprun.cpp)
target_link_libraries(bench_maprun PRIVATE tovrik_maprun benchmark::benchmark)
