# The shared base library: hashing throughput, regular-expression matching (clean and invalid UTF-8 text),
# bounded heap offers and queue hand-offs. bench/base.sh compares the hashing figures with sha1sum and sha256sum.
add_executable(bench_base ${CMAKE_CURRENT_LIST_DIR}/base.cpp)
target_link_libraries(bench_base PRIVATE tovrik_base benchmark::benchmark Threads::Threads)
