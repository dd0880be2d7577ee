# A row's chain must be a member of the row's own level: the compiler accepts
# the level's members and those of the class it derives from, and refuses a
# member of another level. The accepted ones show that a refusal is the
# chain's and not a missing header or a flag.
#
#   cmake -DCXX=<compiler> -DSTD=<-std=c++20> -DSOURCE_DIR=<repo> -P row_chains.cmake
cmake_minimum_required(VERSION 3.25)
set(source ${CMAKE_CURRENT_LIST_DIR}/row_chain.cpp)
set(failures 0)
foreach(chain "&LevelA::done" "&LevelA::coin" "&Shared::tidy" "&LevelB::done")
  execute_process(
    COMMAND ${CXX} ${STD} -fsyntax-only -I${SOURCE_DIR} "-DROW_CHAIN=${chain}" ${source}
    RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET TIMEOUT 120)
  if(chain MATCHES "^&LevelB::")
    # Refused, for the chain: no header went missing on the way.
    if(status EQUAL 0)
      message(SEND_ERROR "a row of LevelA with the chain ${chain} compiles")
      math(EXPR failures "${failures} + 1")
    elseif(said MATCHES "fatal error" OR NOT said MATCHES "LevelB")
      message(SEND_ERROR "the row with ${chain} failed for another reason:\n${said}")
      math(EXPR failures "${failures} + 1")
    else()
      message(STATUS "${chain}: refused")
    endif()
  elseif(NOT status EQUAL 0)
    message(SEND_ERROR "a row of LevelA with the chain ${chain} does not compile:\n${said}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${chain}: compiles")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the row chains came out wrong")
endif()
