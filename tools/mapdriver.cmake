# The map road's driver until the map command exists (tools/mapdriver/): one scan with the map road's collectors
# and detectors, each report written as JSON. Not installed.
add_executable(tovrik_mapdriver mapdriver/main.cpp)
target_link_libraries(tovrik_mapdriver PRIVATE tovrik_mapbuild tovrik_coverageledger tovrik_deployables tovrik_intentmap tovrik_cli)

if(TOVRIK_TESTS)
  add_test(NAME tovrik_mapdriver_workers_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mapdriver/workers_test.sh
           $<TARGET_FILE:tovrik_mapdriver>)
endif()

if(TOVRIK_TESTS)
  add_test(NAME tovrik_mapdriver_golden_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mapdriver/golden_test.sh
           $<TARGET_FILE:tovrik_mapdriver> ${CMAKE_CURRENT_SOURCE_DIR}/mapdriver/testdata)
endif()
