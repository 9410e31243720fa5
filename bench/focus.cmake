add_executable(bench_focus ${CMAKE_CURRENT_LIST_DIR}/focus.cpp)
target_link_libraries(bench_focus PRIVATE tovrik_focus)
