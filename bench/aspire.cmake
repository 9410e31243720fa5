# The Aspire app host reader at its caps: a 32,768-token Program.cs with 2,048 project calls, and an app host
# directory watching 512 C# sources (4 MiB, every one lexed).
add_executable(bench_aspire ${CMAKE_CURRENT_LIST_DIR}/aspire.cpp)
target_link_libraries(bench_aspire PRIVATE tovrik_deployables benchmark::benchmark)
