# Fuzz targets of the directory digest's rules, of the digest over in-memory trees and of remote addresses.
tovrik_fuzz_target(treehash_rules ${CMAKE_CURRENT_SOURCE_DIR}/treehash_rules.cpp tovrik_treehash)
tovrik_fuzz_target(treehash_digest ${CMAKE_CURRENT_SOURCE_DIR}/treehash_digest.cpp tovrik_treehash)
tovrik_fuzz_target(treehash_remotes ${CMAKE_CURRENT_SOURCE_DIR}/treehash_remotes.cpp tovrik_forest)
