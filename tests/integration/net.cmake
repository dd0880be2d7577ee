# The HTTP client and the downloader against a fault-injecting python server
# on loopback, started by the tests themselves.
add_executable(net_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/net/curl_http_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/net/curl_downloader_test.cpp)
target_link_libraries(net_integration_tests PRIVATE platform_net GTest::gtest_main)
target_compile_definitions(net_integration_tests PRIVATE
  FAULT_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/servers/fault_server.py")
gtest_discover_tests(net_integration_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
