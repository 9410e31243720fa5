# The line counter over arbitrary bytes, for every grammar of the database.
tovrik_fuzz_target(codemetrics_count ${CMAKE_CURRENT_LIST_DIR}/codemetrics_count.cpp tovrik_codemetrics_ucxprocessor)
