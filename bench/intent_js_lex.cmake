# The JavaScript import reader (the lexer and the import walk over its tokens) on every .js, .mjs, .cjs, .jsx, .ts
# and .tsx file under a folder: bench_intent_js_lex DIR (a checkout, e.g. babel's).
add_executable(bench_intent_js_lex ${CMAKE_CURRENT_LIST_DIR}/intent_js_lex_bench.cpp)
target_link_libraries(bench_intent_js_lex PRIVATE tovrik_intentmap benchmark::benchmark)
