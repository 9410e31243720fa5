# The component graph: Build on generated reports of 20,000, 40,000 and 80,000 projects and MapFacts on 20,000 and 40,000
# (bench_componentmap), and the counts of real repositories' graphs (bench_componentmap_repo DIR...).
add_executable(bench_componentmap ${CMAKE_CURRENT_LIST_DIR}/componentmap.cpp)
target_link_libraries(bench_componentmap PRIVATE tovrik_componentmap benchmark::benchmark)
add_executable(bench_componentmap_repo ${CMAKE_CURRENT_LIST_DIR}/componentmap_repo.cpp)
target_link_libraries(bench_componentmap_repo PRIVATE tovrik_componentmap tovrik_scanner)
