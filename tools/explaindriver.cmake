# The explanation driver (tools/explaindriver/): explanations in bulk through the explain command's functions,
# fresh or from a saved report, each written as a document. Not installed.
add_executable(tovrik_explaindriver explaindriver/main.cpp)
target_link_libraries(tovrik_explaindriver PRIVATE tovrik_explain tovrik_schemas tovrik_savedreport tovrik_cli)
