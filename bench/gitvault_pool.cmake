# The object pool taken and given back by many tasks at once (bench/gitvault_pool.cpp says how to run it).
add_executable(bench_gitvault_pool ${CMAKE_CURRENT_LIST_DIR}/gitvault_pool.cpp)
target_link_libraries(bench_gitvault_pool PRIVATE tovrik_gitvault benchmark::benchmark Threads::Threads)
