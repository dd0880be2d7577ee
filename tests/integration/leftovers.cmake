# What runs leave behind: a clean exit leaves the store alone in its folder, a
# file-size limit ends no game, runs killed while saving pictures and
# downloading leave only whole files after the next start; and a walkthrough
# whose touch an interstitial took touches again and reaches the popup.
find_program(LEFTOVERS_PYTHON3 python3)
if(LEFTOVERS_PYTHON3)
  add_test(NAME Cli.RunsLeaveOnlyWholeFiles
    COMMAND ${LEFTOVERS_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/cli/run_leftovers.py
            --binary $<TARGET_FILE:lumarelle> --content ${CMAKE_SOURCE_DIR}/content
            --work ${CMAKE_BINARY_DIR}/leftovers-runs
            --fault-server ${CMAKE_CURRENT_LIST_DIR}/promo/promo_fault_server.py --kills 40
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(Cli.RunsLeaveOnlyWholeFiles PROPERTIES TIMEOUT 600)
endif()
