# Fails on an include that runs up the layers (or sideways, or out of them):
# every `#include "folder/..."` of every source in a layer must name a file of
# that layer or of one it may use (cmake/layers.cmake).
#
#   cmake -DSOURCE_DIR=<repo> -P cmake/check_layers.cmake
#
# An include that names no file under the repo (a system header, a file next
# to the one including it) is not a layer's business and is left alone.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layers: give -DSOURCE_DIR=<the repo>")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# The layer a repo-relative path belongs to, or "" when it is in none.
function(layer_of path out)
  set(found "")
  set(found_length 0)
  foreach(layer ${LUMARELLE_LAYERS})
    if(path IN_LIST LUMARELLE_LAYER_${layer}_FILES)
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
    foreach(dir ${LUMARELLE_LAYER_${layer}_DIRS})
      string(LENGTH "${dir}/" length)
      string(SUBSTRING "${path}" 0 ${length} head)
      if(head STREQUAL "${dir}/" AND length GREATER found_length)
        set(found ${layer})
        set(found_length ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(sources "")
foreach(layer ${LUMARELLE_LAYERS})
  lumarelle_layer_below(${layer} below)
  set(below_${layer} ${below})
  foreach(dir ${LUMARELLE_LAYER_${layer}_DIRS})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${dir}/*.h
         ${SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)

set(faults "")
set(checked 0)
foreach(source ${sources})
  layer_of(${source} own)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "/" OR NOT EXISTS ${SOURCE_DIR}/${included})
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    layer_of(${included} theirs)
    if(theirs STREQUAL "")
      list(APPEND faults "${source} (${own}) includes \"${included}\", which is in no layer")
    elseif(NOT theirs STREQUAL own AND NOT theirs IN_LIST below_${own})
      string(REPLACE ";" ", " may "${below_${own}}")
      if(may STREQUAL "")
        set(may "only itself")
      endif()
      list(APPEND faults
           "${source} (${own}) includes \"${included}\" (${theirs}), but ${own} may use ${may}")
    endif()
  endforeach()
endforeach()

list(LENGTH sources files)
if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " listed "${faults}")
  message(FATAL_ERROR "layers: ${count} include(s) against the layers:\n  ${listed}\n"
                      "(the layers and what each may use: cmake/layers.cmake)")
endif()
message(STATUS "layers: ${checked} includes in ${files} files, each down the layers")
