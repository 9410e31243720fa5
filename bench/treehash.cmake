# The directory digest: a command that digests one directory (for timing against `git add -A && git write-tree`
# in bench/treehash.sh) and micro-benchmarks of the pattern matcher, the ignore stack and the text statistics.
add_executable(bench_treehash ${CMAKE_CURRENT_LIST_DIR}/treehash.cpp)
target_link_libraries(bench_treehash PRIVATE tovrik_treehash benchmark::benchmark Threads::Threads)
