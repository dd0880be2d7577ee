# The promotion data, the more-games panel and the exit dialog against real
# servers on loopback started by the tests: the demo server (nginx through
# scripts/promo-server.sh) and a fault-injecting python server.
add_executable(promo_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/promo/promo_servers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/promo/hostile_pictures_test.cpp)
target_include_directories(promo_integration_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(promo_integration_tests PRIVATE harness platform_net GTest::gtest_main)
add_dependencies(promo_integration_tests lumarelle)
target_compile_definitions(promo_integration_tests PRIVATE
  FAULT_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/promo/promo_fault_server.py"
  LUMARELLE_BINARY="$<TARGET_FILE:lumarelle>")
gtest_discover_tests(promo_integration_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180)

# The server script keeps to its own descriptors.
add_test(NAME PromoServerScript.TouchesNoDescriptorOfItsCaller
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/promo/script_descriptors.sh)
set_tests_properties(PromoServerScript.TouchesNoDescriptorOfItsCaller PROPERTIES TIMEOUT 60)
