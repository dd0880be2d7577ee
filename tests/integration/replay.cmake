# Repeating and replaying runs: the same seed gives the same whole game twice
# (a picked seed is in the trace's first record); a recorded monkey run of
# every level replays to the same trace; hand-written replay files play, and
# bad ones end the run with a message naming the line.
find_program(REPLAY_PYTHON3 python3)
if(REPLAY_PYTHON3)
  set(REPLAY_RUNNER ${CMAKE_CURRENT_LIST_DIR}/replay/run_replay.py)
  foreach(mode seed replay files)
    add_test(NAME Replay.${mode}
      COMMAND ${REPLAY_PYTHON3} ${REPLAY_RUNNER} ${mode} --binary $<TARGET_FILE:lumarelle>
              --work ${CMAKE_BINARY_DIR}/replay-runs/${mode}
              --fixtures ${CMAKE_CURRENT_LIST_DIR}/replay/fixtures
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(Replay.${mode} PROPERTIES TIMEOUT 600)
  endforeach()
endif()
