# The Git side of the scan: attribute resolution per path, and the tree walk of a generated repository (opening,
# size check, collection, attribute resolution, hand-over) beside `git ls-tree -r -l HEAD` on the same repository.
add_executable(bench_scangit ${CMAKE_CURRENT_LIST_DIR}/scangit.cpp)
target_link_libraries(bench_scangit PRIVATE tovrik_scanner benchmark::benchmark Threads::Threads)
