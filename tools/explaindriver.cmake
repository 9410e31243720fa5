# The explanation section's driver until the explain command exists (tools/explaindriver/): one scan per path
# named on standard input, each explanation written as a document. Not installed.
add_executable(tovrik_explaindriver explaindriver/main.cpp)
target_link_libraries(tovrik_explaindriver PRIVATE tovrik_explain tovrik_schemas tovrik_cli)
