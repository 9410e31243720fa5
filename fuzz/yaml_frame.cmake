# Deployables: the YAML descriptor frame and its Compose, GitHub Actions and GitLab CI readers.
tovrik_fuzz_target(yaml_frame ${CMAKE_CURRENT_LIST_DIR}/yaml_frame.cpp tovrik_deployables)
