# The per-file path checks: IsRootRelative under the rules the availability collector and the formats census use,
# and Base, over the paths of a real tree (`git ls-tree -r --name-only HEAD` on standard input) or generated ones.
add_executable(bench_path ${CMAKE_CURRENT_LIST_DIR}/path.cpp)
target_link_libraries(bench_path PRIVATE tovrik_base benchmark::benchmark)
