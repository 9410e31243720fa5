# The intent map's port, configuration, contract and entry readers: a reader of a directory through the detector's
# table (dump, time) and of configuration keys (keys), used by bench/intentcontracts.sh.
add_executable(bench_intentcontracts ${CMAKE_CURRENT_LIST_DIR}/intentcontracts.cpp)
target_link_libraries(bench_intentcontracts PRIVATE tovrik_intentmap tovrik_json tovrik_base)
