# The language data's path rules (documentation and vendor) over the paths of a real tree (`git ls-tree -r
# --name-only HEAD` on standard input) or generated ones; before timing, every answer is checked against the plain
# union of the rules.
add_executable(bench_path_rules ${CMAKE_CURRENT_LIST_DIR}/path_rules.cpp)
target_link_libraries(bench_path_rules PRIVATE tovrik_vexalang_data benchmark::benchmark)
