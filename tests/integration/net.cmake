# The HTTP client and the downloader against a fault-injecting python server
# on loopback, started by the tests themselves.
add_executable(net_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/net/curl_http_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/net/curl_downloader_test.cpp)
target_link_libraries(net_integration_tests PRIVATE platform_net GTest::gtest_main)
target_compile_definitions(net_integration_tests PRIVATE
  FAULT_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/servers/fault_server.py")
gtest_discover_tests(net_integration_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
# Opening libcurl when the first transfer starts, and playing on without a
# usable one: a test each, each in a process of its own (ctest runs them so).
# The stand-in for an old libcurl lacks the newest functions the game calls.
add_library(net_old_libcurl MODULE ${CMAKE_CURRENT_LIST_DIR}/net/old_libcurl.cpp)
add_executable(net_loading_tests ${CMAKE_CURRENT_LIST_DIR}/net/curl_loading_test.cpp)
target_link_libraries(net_loading_tests PRIVATE platform_net GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(net_loading_tests net_old_libcurl)
target_compile_definitions(net_loading_tests PRIVATE
  FAULT_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/servers/fault_server.py"
  OLD_LIBCURL="$<TARGET_FILE:net_old_libcurl>")
gtest_discover_tests(net_loading_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
