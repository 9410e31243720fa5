# Fuzz targets of the random-access pack reader, the object decoders and the repository directory.
foreach(target packfile decoders dotgit)
  tovrik_fuzz_target(gitvault_${target} ${CMAKE_CURRENT_SOURCE_DIR}/gitvault_${target}.cpp tovrik_gitvault)
endforeach()
