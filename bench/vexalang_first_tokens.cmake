# The first tokenization of a process: the tokenizer's expressions compile on their first match.
#   bench/vexalang_first_tokens.sh build/release     median over fresh processes of the first and second
#                                                    tokenization, and of compiling every expression up front
add_executable(bench_vexalang_first_tokens ${CMAKE_CURRENT_LIST_DIR}/vexalang_first_tokens.cpp)
target_link_libraries(bench_vexalang_first_tokens PRIVATE tovrik_vexalang_tokenizer)
