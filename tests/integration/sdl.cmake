# The SDL backend: pixels drawn by the offscreen renderer, SDL events turned
# into touches and keys, SDL_mixer on the dummy audio driver. No display and
# no sound card needed.
add_executable(sdl_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/sdl/render_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/render_sizes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/picture_store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/picture_encode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/picture_decode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/audio_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl/window_test.cpp)
# SDL2_image writes the test pictures and reads the captures back; libpng
# writes pictures with chosen filters for the decoder's own path.
target_link_libraries(sdl_integration_tests PRIVATE platform_sdl PkgConfig::SDL2_IMAGE PkgConfig::SDL2_MIXER harness
                      PkgConfig::PNG PkgConfig::DEFLATE GTest::gtest_main)
# The tests choose SDL's offscreen video and dummy audio drivers themselves
# (sdl_test_support.h): a discovered test takes only one environment variable.
# Mesa's OpenGL leaks at exit from a library it has already unloaded, where
# LeakSanitizer cannot tell whose the leak is: the tests that draw with OpenGL
# run without the leak check (memory errors are still caught).
set(SDL_GL_TESTS "*opengl*")
gtest_discover_tests(sdl_integration_tests TEST_FILTER "-${SDL_GL_TESTS}" DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 60)
gtest_discover_tests(sdl_integration_tests TEST_FILTER "${SDL_GL_TESTS}" DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 60 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# A program to look at what the renderer draws (offscreen or in the window);
# not part of the suite.
add_executable(sdl_look_demo ${CMAKE_CURRENT_LIST_DIR}/sdl/look_demo.cpp)
target_link_libraries(sdl_look_demo PRIVATE platform_sdl platform_desktop)

# Game screens drawn by the offscreen renderer at window sizes other than the
# design's.
add_executable(sdl_screen_tests ${CMAKE_CURRENT_LIST_DIR}/sdl/photo_screen_test.cpp)
target_link_libraries(sdl_screen_tests PRIVATE harness platform_sdl GTest::gtest_main)
gtest_discover_tests(sdl_screen_tests DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 60 ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
