# Explanation documents read back from saved reports: decoding, the canonical check and the text form.
tovrik_fuzz_target(explain_document ${CMAKE_CURRENT_LIST_DIR}/explain_document.cpp tovrik_explain)
