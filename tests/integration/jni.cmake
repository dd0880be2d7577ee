# The JNI transport against a real JVM started inside the test program, with
# a Java stand-in for the app's helper class compiled here.
if(NOT TARGET platform_jni)
  message(STATUS "jni tests: no JNI transport built, skipped")
  return()
endif()
if(NOT Java_JAVAC_EXECUTABLE)
  find_program(Java_JAVAC_EXECUTABLE javac)
endif()
if(NOT Java_JAVAC_EXECUTABLE)
  message(STATUS "jni tests: no javac, skipped")
  return()
endif()

set(JNI_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/integration/jni)
set(JNI_TEST_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/jni_classes)
set(JNI_TEST_LATE_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/jni_late_classes)
set(JNI_HELPER_SOURCE ${JNI_TEST_DIR}/java/net/kestrelworks/Lumarelle/AndroidNDKHelper.java)
set(JNI_LATE_SOURCE ${JNI_TEST_DIR}/late/net/kestrelworks/Lumarelle/LateHelper.java)
set(JNI_HELPER_CLASS ${JNI_TEST_CLASSES}/net/kestrelworks/Lumarelle/AndroidNDKHelper.class)
# Kept off the JVM's class path: the test defines it while running.
set(JNI_LATE_CLASS ${JNI_TEST_LATE_CLASSES}/net/kestrelworks/Lumarelle/LateHelper.class)

add_custom_command(OUTPUT ${JNI_HELPER_CLASS}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 11 -encoding UTF-8 -d ${JNI_TEST_CLASSES}
    ${JNI_HELPER_SOURCE}
  DEPENDS ${JNI_HELPER_SOURCE}
  COMMENT "Compiling the Java helper for the JNI test")
add_custom_command(OUTPUT ${JNI_LATE_CLASS}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 11 -encoding UTF-8 -cp ${JNI_TEST_CLASSES}
    -d ${JNI_TEST_LATE_CLASSES} ${JNI_LATE_SOURCE}
  DEPENDS ${JNI_LATE_SOURCE} ${JNI_HELPER_CLASS}
  COMMENT "Compiling the late Java helper for the JNI test")
add_custom_target(jni_test_classes DEPENDS ${JNI_HELPER_CLASS} ${JNI_LATE_CLASS})

add_executable(jni_tests ${JNI_TEST_DIR}/jni_transport_test.cpp)
target_link_libraries(jni_tests PRIVATE platform_jni ${JAVA_JVM_LIBRARY} GTest::gtest_main
  ${CMAKE_DL_LIBS})
add_dependencies(jni_tests jni_test_classes)
target_compile_definitions(jni_tests PRIVATE
  LUMARELLE_JNI_TEST_CLASSES="${JNI_TEST_CLASSES}"
  LUMARELLE_JNI_TEST_LATE_CLASS="${JNI_LATE_CLASS}")
get_filename_component(JNI_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
# Exported so the test can find the native entry by its name, as the JVM does
# in the app's library; the rpath lets ctest start it without LD_LIBRARY_PATH.
set_target_properties(jni_tests PROPERTIES ENABLE_EXPORTS ON BUILD_RPATH ${JNI_JVM_DIR})

# The JVM handles SIGSEGV itself (null checks, safepoints): under the address
# sanitizer it must keep that signal, and its heap is not ours to leak-check.
gtest_discover_tests(jni_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0")
