# The map builder: Build over a generated monorepo profile (10,000 components, 16,384 deployable definitions,
# 4,096 intent observations), with time and peak memory, and adversarial Dockerfiles (bench_mapbuild).
add_executable(bench_mapbuild ${CMAKE_CURRENT_LIST_DIR}/mapbuild.cpp)
target_link_libraries(bench_mapbuild PRIVATE tovrik_mapbuild benchmark::benchmark)
