# The map document model on a 64 MiB generated map (about 150,000 nodes): strict reading, normalisation, writing
# and the comparison of two such maps that differ in 5 % of their entities. bench/mapdoc.sh sets the first three
# against python3's json.loads and jq on the same text.
add_executable(bench_mapdoc ${CMAKE_CURRENT_LIST_DIR}/mapdoc.cpp)
target_link_libraries(bench_mapdoc PRIVATE tovrik_mapdiff tovrik_mapdoc benchmark::benchmark)
