# Benchmarks (Google Benchmark): run by `make bench`, not by the test suite.
if(benchmark_FOUND)
  file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_executable(engine_bench ${BENCH_SOURCES})
  target_link_libraries(engine_bench PRIVATE harness benchmark::benchmark)
  # The play-through runs the program itself, in a child process.
  add_dependencies(engine_bench lumarelle)
  target_compile_definitions(engine_bench PRIVATE LUMARELLE_BINARY="$<TARGET_FILE:lumarelle>")
  if(TARGET platform_sdl)
    target_link_libraries(engine_bench PRIVATE platform_sdl PkgConfig::SDL2_IMAGE)
    target_compile_definitions(engine_bench PRIVATE HAVE_PLATFORM_SDL=1)
  endif()
endif()

# The plain SDL program the window benchmark runs beside the game.
if(TARGET platform_sdl)
  add_executable(window_peer ${CMAKE_CURRENT_LIST_DIR}/peer/window_peer.cpp)
  target_link_libraries(window_peer PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_IMAGE)
endif()
