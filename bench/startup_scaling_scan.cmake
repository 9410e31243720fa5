# One whole scan through the scanner library alone (no command line), for profiling Git and directory mode
# without building the whole program (bench/startup_scaling_scan.cpp).
add_executable(bench_startup_scaling_scan ${CMAKE_CURRENT_LIST_DIR}/startup_scaling_scan.cpp)
target_link_libraries(bench_startup_scaling_scan PRIVATE tovrik_scanner tovrik_profile Threads::Threads)
