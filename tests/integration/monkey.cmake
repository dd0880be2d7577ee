# The monkey: random taps, drags, back keys and waits over every screen, with the
# promotion server answering nonsense; then the deep monkey, whose events fall
# between the walkthroughs' steps, over the screens they reach. Under the
# sanitizer build any crash, sanitizer report or leak fails it. One seed gives
# the same trace twice, and (optimised build) so does the deep monkey's, which
# must reach the popup, a capture, the end panel and the photo screen. In every
# run's trace no looped sound plays on into the next screen, and the screen
# that is leaving sounds nothing during the fade.
find_program(MONKEY_PYTHON3 python3)
if(MONKEY_PYTHON3)
  set(MONKEY_RUNNER ${CMAKE_CURRENT_LIST_DIR}/monkey/run_monkey.py)
  set(MONKEY_FAULT_SERVER ${CMAKE_CURRENT_LIST_DIR}/servers/fault_server.py)
  if(LUMARELLE_SANITIZE)
    set(MONKEY_TEST Monkey.Asan)
  else()
    set(MONKEY_TEST Monkey.Run)
  endif()
  add_test(NAME ${MONKEY_TEST}
    COMMAND ${MONKEY_PYTHON3} ${MONKEY_RUNNER} run --binary $<TARGET_FILE:lumarelle>
            --data ${CMAKE_BINARY_DIR}/monkey-data/run --events 16000 --seed 7
            --deep-events 1000
            --fault-server ${MONKEY_FAULT_SERVER}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(${MONKEY_TEST} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 1000)

  add_test(NAME Monkey.SameSeedSameTrace
    COMMAND ${MONKEY_PYTHON3} ${MONKEY_RUNNER} twice --binary $<TARGET_FILE:lumarelle>
            --data ${CMAKE_BINARY_DIR}/monkey-data/twice --events 3000 --seed 11
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(Monkey.SameSeedSameTrace PROPERTIES TIMEOUT 600)

  if(NOT LUMARELLE_SANITIZE)
    add_test(NAME Monkey.DeepSameSeedSameTrace
      COMMAND ${MONKEY_PYTHON3} ${MONKEY_RUNNER} twice --deep --binary $<TARGET_FILE:lumarelle>
              --data ${CMAKE_BINARY_DIR}/monkey-data/deep --events 1500 --seed 4
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(Monkey.DeepSameSeedSameTrace PROPERTIES TIMEOUT 600)
  endif()
endif()

# The monkey's own aim, in-process.
add_executable(monkey_tests ${CMAKE_CURRENT_LIST_DIR}/monkey/monkey_test.cpp)
target_link_libraries(monkey_tests PRIVATE harness GTest::gtest_main)
gtest_discover_tests(monkey_tests DISCOVERY_TIMEOUT 60)
