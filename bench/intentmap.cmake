# The intent detector: a scan with declarations over a generated monorepo of 2,000 manifests, with and without the
# detector (the peer is the same scan without it), and a one-shot reader of a repository printing its counts.
add_executable(bench_intentmap ${CMAKE_CURRENT_LIST_DIR}/intentmap.cpp)
target_link_libraries(bench_intentmap PRIVATE tovrik_intentmap tovrik_declarations tovrik_projects tovrik_scanner benchmark::benchmark Threads::Threads)
