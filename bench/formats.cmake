add_executable(bench_formats ${CMAKE_CURRENT_LIST_DIR}/formats.cpp)
target_link_libraries(bench_formats PRIVATE tovrik_formats tovrik_discovery tovrik_xml tovrik_vexalang benchmark::benchmark)
