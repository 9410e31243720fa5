# Delta application in memory: the offset deltas at the start of a real pack applied over their bases.
add_executable(bench_delta ${CMAKE_CURRENT_LIST_DIR}/delta_bench.cpp)
target_link_libraries(bench_delta PRIVATE tovrik_gitvault benchmark::benchmark Threads::Threads)
