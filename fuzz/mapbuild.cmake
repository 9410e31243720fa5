# The map builder: the Dockerfile component edges over arbitrary Dockerfile text.
tovrik_fuzz_target(mapbuild_dockerfile ${CMAKE_CURRENT_LIST_DIR}/mapbuild_dockerfile.cpp tovrik_mapbuild)
