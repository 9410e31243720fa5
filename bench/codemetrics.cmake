# The line counter: micro-benchmarks, and a directory counter for comparing counts and speed with cloc,
# sloccount and cat (bench/codemetrics.sh runs the comparison).
add_executable(bench_codemetrics ${CMAKE_CURRENT_LIST_DIR}/codemetrics.cpp)
target_link_libraries(bench_codemetrics PRIVATE tovrik_codemetrics_ucxprocessor benchmark::benchmark Threads::Threads)
