# The map road's reports (tools/mapreports/): one scan with the map road's collectors and detectors, each report
# written as JSON, for the readers' oracle benchmarks. Not installed.
add_executable(tovrik_mapreports mapreports/main.cpp)
target_link_libraries(tovrik_mapreports PRIVATE tovrik_deployables tovrik_intentmap tovrik_cli)
