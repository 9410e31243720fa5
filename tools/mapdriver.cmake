# The map road's driver until the map command exists (tools/mapdriver/): one scan with the map road's collectors
# and detectors, each report written as JSON. Not installed.
add_executable(tovrik_mapdriver mapdriver/main.cpp)
target_link_libraries(tovrik_mapdriver PRIVATE tovrik_deployables tovrik_cli)
