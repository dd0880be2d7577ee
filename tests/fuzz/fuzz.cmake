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

  # The promotion answers end to end: the promotion data, the panel and the
  # dialog with the scene base they stand on.
  file(GLOB FUZZ_PROMO_SOURCES ${CMAKE_SOURCE_DIR}/promo/*.cpp ${CMAKE_SOURCE_DIR}/base/*.cpp)
  lumarelle_fuzzer(fuzz_promo_answers
                   SOURCES ${FUZZ_DIR}/fuzz_promo_answers.cpp ${FUZZ_PROMO_SOURCES}
                   DEFINES LUMARELLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                   LIBS engine PkgConfig::JANSSON)
  set(DESKTOP_DIR ${CMAKE_SOURCE_DIR}/platform/desktop)
  lumarelle_fuzzer(fuzz_desktop_json
                   SOURCES ${FUZZ_DIR}/fuzz_desktop_json.cpp ${DESKTOP_DIR}/java_part.cpp
                           ${DESKTOP_DIR}/overlay_nodes.cpp
                   LIBS engine PkgConfig::JANSSON)
  lumarelle_fuzzer(fuzz_pictures_folder
                   SOURCES ${FUZZ_DIR}/fuzz_pictures_folder.cpp ${DESKTOP_DIR}/java_part.cpp
                           ${DESKTOP_DIR}/overlay_nodes.cpp
                   LIBS engine PkgConfig::JANSSON)
  lumarelle_fuzzer(fuzz_settings_store
                   SOURCES ${FUZZ_DIR}/fuzz_settings_store.cpp
                           ${CMAKE_SOURCE_DIR}/platform/store/sqlite_settings.cpp
                   LIBS engine_headers PkgConfig::SQLITE)
  # The JNI entry and inbox against a stand-in JNI environment: only jni.h
  # is needed, no JVM.
  if(JAVA_INCLUDE_PATH AND JAVA_INCLUDE_PATH2)
    set(JNI_DIR ${CMAKE_SOURCE_DIR}/platform/jni)
    lumarelle_fuzzer(fuzz_jni_strings
                     SOURCES ${FUZZ_DIR}/fuzz_jni_strings.cpp ${JNI_DIR}/jni_transport.cpp
                             ${JNI_DIR}/utf16.cpp
                     LIBS engine_headers)
    target_include_directories(fuzz_jni_strings PRIVATE ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
  else()
    message(WARNING "no jni.h: no fuzz_jni_strings target")
  endif()
  lumarelle_fuzzer(fuzz_replay
                   SOURCES ${FUZZ_DIR}/fuzz_replay.cpp ${CMAKE_SOURCE_DIR}/app/Replay.cpp
                   LIBS engine PkgConfig::JANSSON)
  lumarelle_fuzzer(fuzz_picture SOURCES ${FUZZ_DIR}/fuzz_picture.cpp
                   ${CMAKE_SOURCE_DIR}/platform/sdl/picture_decode.cpp LIBS PkgConfig::PNG
                   PkgConfig::DEFLATE)
  # Sound files through our header check, then SDL_mixer.
  lumarelle_fuzzer(fuzz_sound_header SOURCES ${FUZZ_DIR}/fuzz_sound_header.cpp
                   ${CMAKE_SOURCE_DIR}/platform/sdl/sound_check.cpp LIBS PkgConfig::SDL2 PkgConfig::SDL2_MIXER)
  # The program's command line; the run library carries coverage for it.
  target_compile_options(lumarelle_run PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  lumarelle_fuzzer(fuzz_command_line SOURCES ${FUZZ_DIR}/fuzz_command_line.cpp
                   LIBS lumarelle_run)
else()
  # A few seconds of each target; builds build-fuzz with clang when needed.
  add_test(NAME Fuzz.Smoke COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh smoke
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(Fuzz.Smoke PROPERTIES LABELS "no-asan;fuzz" TIMEOUT 1200 RUN_SERIAL TRUE)
endif()
