# The scan pipeline: a directory scanner for timing whole scans against cloc and cat (bench/scanner.sh), and
# micro-benchmarks of the pipeline over a generated tree at several worker counts.
add_executable(bench_scanner ${CMAKE_CURRENT_LIST_DIR}/scanner.cpp)
target_link_libraries(bench_scanner PRIVATE tovrik_scanner benchmark::benchmark Threads::Threads)
