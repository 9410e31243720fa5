# Fuzz targets of the Git readers.
foreach(target loose_object pack_entry delta idx index config)
  tovrik_fuzz_target(gitvault_${target} ${CMAKE_CURRENT_SOURCE_DIR}/gitvault_${target}.cpp tovrik_gitvault)
endforeach()
