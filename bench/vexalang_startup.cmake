# Start-up cost of the language knowledge base, and the cost of its path tests.
#   build/release/bench/bench_vexalang_startup            one cold Initialize() and benchmarks of the path rules
#   bench/vexalang_startup.sh build/release         wall time of `tovrik --version` and of the probe above
add_executable(bench_vexalang_startup ${CMAKE_CURRENT_LIST_DIR}/vexalang_startup.cpp)
target_link_libraries(bench_vexalang_startup PRIVATE tovrik_vexalang_data benchmark::benchmark)
