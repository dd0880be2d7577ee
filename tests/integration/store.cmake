# The settings store against real SQLite files, including a writer that is
# killed mid-write.
add_executable(store_integration_tests ${CMAKE_CURRENT_LIST_DIR}/store/sqlite_settings_test.cpp)
target_include_directories(store_integration_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/harness)
target_link_libraries(store_integration_tests PRIVATE platform_store PkgConfig::SQLITE
  GTest::gtest_main)
gtest_discover_tests(store_integration_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
