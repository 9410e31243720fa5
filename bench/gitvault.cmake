# Git object reading: every blob at HEAD of a repository read through the object store, single-threaded, beside
# `git cat-file --batch` fed the same ids (bench/gitvault.sh prints the ratio).
add_executable(bench_gitvault ${CMAKE_CURRENT_LIST_DIR}/gitvault.cpp)
target_link_libraries(bench_gitvault PRIVATE tovrik_gitvault benchmark::benchmark Threads::Threads)
