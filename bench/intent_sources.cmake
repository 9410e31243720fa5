# The Go and Python source readers of the intent map over a file list: their observation dump for the oracle
# comparison (bench/intent_sources_oracle.sh) and their throughput (bench/intent_sources.sh).
add_executable(bench_intent_sources ${CMAKE_CURRENT_LIST_DIR}/intent_sources.cpp)
target_link_libraries(bench_intent_sources PRIVATE tovrik_intentmap)
