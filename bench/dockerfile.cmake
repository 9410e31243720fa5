# The Dockerfile reader over real collections (bench_dockerfile --corpus DIR ..., files/s) and generated worst
# cases (256 KiB of continued RUN lines, an ARG doubling chain, a wide exec-form array).
add_executable(bench_dockerfile ${CMAKE_CURRENT_LIST_DIR}/dockerfile.cpp)
target_link_libraries(bench_dockerfile PRIVATE tovrik_deployables benchmark::benchmark)
