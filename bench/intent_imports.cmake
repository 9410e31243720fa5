# The source import readers of the intent map: a dump of what they read from a list of files, which the oracle
# comparisons (bench/intent_imports_oracle.sh) and the timing against es-module-lexer (bench/intent_imports.sh) use.
add_executable(intent_imports_dump ${CMAKE_CURRENT_LIST_DIR}/intent_imports_dump.cpp)
target_link_libraries(intent_imports_dump PRIVATE tovrik_intentmap tovrik_json)
