# Deployables: the Dockerfile reader over arbitrary bytes.
tovrik_fuzz_target(deployables_dockerfile ${CMAKE_CURRENT_LIST_DIR}/deployables_dockerfile.cpp tovrik_deployables)
