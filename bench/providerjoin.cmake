# The analyzer report joins at their record limits over a 10,000-component map: a 100,000-record Syft inventory
# through Join, and (bench_providerjoin_annotate) 1,000,000 SARIF result locations through Annotate.
add_executable(bench_providerjoin ${CMAKE_CURRENT_LIST_DIR}/providerjoin.cpp)
target_link_libraries(bench_providerjoin PRIVATE tovrik_providerjoin benchmark::benchmark)
