# Base library: regular-expression matching invariants, and the text helpers (UTF-8, quoting, paths, tab writer).
tovrik_fuzz_target(base_regex ${CMAKE_CURRENT_LIST_DIR}/base_regex.cpp tovrik_base)
tovrik_fuzz_target(base_text ${CMAKE_CURRENT_LIST_DIR}/base_text.cpp tovrik_base)
