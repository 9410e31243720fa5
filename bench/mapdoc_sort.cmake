# Normalisation of a map whose nodes carry several facts and pieces of evidence each: the lists sorted by their
# records' compact texts, once as the producers gave them and once already in order.
add_executable(bench_mapdoc_sort ${CMAKE_CURRENT_LIST_DIR}/mapdoc_sort_bench.cpp)
target_link_libraries(bench_mapdoc_sort PRIVATE tovrik_mapdoc benchmark::benchmark)
