# libFuzzer targets (clang only, in their own build folder):
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLUMARELLE_FUZZ=ON
# scripts/fuzz.sh builds and runs them. In the main build this file only adds
# the short smoke run of every target to the suite.
if(LUMARELLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "LUMARELLE_FUZZ needs clang; no fuzz targets")
    return()
  endif()
  set(FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  # The engine under test carries coverage and the sanitizers too. The game
  # sources a target needs are built into it directly, so a target does not
  # wait for the whole game to compile.
  target_compile_options(engine PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
  add_custom_target(fuzzers)
  function(lumarelle_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;DEFINES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE ${F_DEFINES})
    target_compile_options(${name} PRIVATE ${FUZZ_FLAGS})
    target_link_options(${name} PRIVATE ${FUZZ_FLAGS})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_dependencies(fuzzers ${name})
  endfunction()
  set(RULES ${CMAKE_SOURCE_DIR}/promo/promo_rules.cpp)
  lumarelle_fuzzer(fuzz_start_rules SOURCES ${FUZZ_DIR}/fuzz_rules.cpp ${RULES}
                   DEFINES FUZZ_START_RULES=1)
  lumarelle_fuzzer(fuzz_exit_rules SOURCES ${FUZZ_DIR}/fuzz_rules.cpp ${RULES})
  lumarelle_fuzzer(fuzz_envelope
                   SOURCES ${FUZZ_DIR}/fuzz_envelope.cpp ${CMAKE_SOURCE_DIR}/base/NDKHelper.cpp
                   LIBS engine PkgConfig::JANSSON)
  lumarelle_fuzzer(fuzz_scene_file SOURCES ${FUZZ_DIR}/fuzz_scene_file.cpp LIBS engine)
  lumarelle_fuzzer(fuzz_particles SOURCES ${FUZZ_DIR}/fuzz_particles.cpp LIBS engine)
else()
  # A few seconds of each target; builds build-fuzz with clang when needed.
  add_test(NAME Fuzz.Smoke COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh smoke
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(Fuzz.Smoke PROPERTIES LABELS no-asan TIMEOUT 1200 RUN_SERIAL TRUE)
endif()
