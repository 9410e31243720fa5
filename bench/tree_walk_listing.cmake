# The Git tree walk of a real repository up to its jobs, on the lanes a scan of 15 workers reads with
# (bench/tree_walk_listing.cpp says how to run it).
add_executable(bench_tree_walk_listing ${CMAKE_CURRENT_LIST_DIR}/tree_walk_listing.cpp)
target_link_libraries(bench_tree_walk_listing PRIVATE tovrik_scanner benchmark::benchmark Threads::Threads)
