# The deployables collector at its caps over a generated monorepo: Detect of every file, and Finish over the
# 4,096 kept candidates (16 MiB). bench/deployables.sh runs the collector over real repositories.
add_executable(bench_deployables ${CMAKE_CURRENT_LIST_DIR}/deployables.cpp)
target_link_libraries(bench_deployables PRIVATE tovrik_deployables benchmark::benchmark)
