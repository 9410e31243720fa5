# The lookups every object read makes before it reads: the shared object cache taken by many lanes at once, and
# the pack index's id search over a real index file (bench/gitvault_lookups.cpp says how to run them).
add_executable(bench_gitvault_lookups ${CMAKE_CURRENT_LIST_DIR}/gitvault_lookups.cpp)
target_link_libraries(bench_gitvault_lookups PRIVATE tovrik_gitvault benchmark::benchmark Threads::Threads)
