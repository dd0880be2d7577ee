# The desktop stand-ins: the Java part's answers through a headless director,
# photos copied into a temporary pictures folder, opening addresses with the
# browser launch injected.
add_executable(desktop_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/desktop/java_part_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop/url_opener_test.cpp)
target_link_libraries(desktop_integration_tests PRIVATE platform_desktop GTest::gtest_main)
gtest_discover_tests(desktop_integration_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
