# The assessment's structural summary: buildStructure over generated Maven reactors of 2,000 to 16,000 modules and
# over a deep module tree (bench_assessment_structure), and over real repositories and their generated doubling,
# with time and peak memory (bench_assessment_structure_repo DIR...).
add_executable(bench_assessment_structure ${CMAKE_CURRENT_LIST_DIR}/assessment_structure.cpp)
target_link_libraries(bench_assessment_structure PRIVATE tovrik_assessment benchmark::benchmark)
add_executable(bench_assessment_structure_repo ${CMAKE_CURRENT_LIST_DIR}/assessment_structure_repo.cpp)
target_link_libraries(bench_assessment_structure_repo PRIVATE tovrik_assessment tovrik_scanner)
