# Language detection: files per second through all eight strategies on a directory of mixed real files, the
# tokenizer and classifier alone, and the one-time cost of verifying and decoding the built-in model.
#   build/release/bench/bench_vexalang_detect [--benchmark_filter=...]     (TOVRIK_BENCH_DIRS=dir:dir to choose files)
add_executable(bench_vexalang_detect ${CMAKE_CURRENT_LIST_DIR}/vexalang_detect.cpp)
target_link_libraries(bench_vexalang_detect PRIVATE tovrik_vexalang benchmark::benchmark Threads::Threads)
