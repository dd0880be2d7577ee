# The program's first words: without a display, without a content pack, with a
# wrong option or headless with nothing to end the run, it says so in one line
# and fails; --help and --version answer.
find_program(CLI_PYTHON3 python3)
if(CLI_PYTHON3)
  add_test(NAME Cli.ClearFailures
    COMMAND ${CLI_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/cli/run_cli.py
            --binary $<TARGET_FILE:lumarelle> --content ${CMAKE_SOURCE_DIR}/content
            --work ${CMAKE_BINARY_DIR}/cli-runs
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(Cli.ClearFailures PROPERTIES TIMEOUT 120)
endif()
