include(GoogleTest)

# A Windows build run under Wine sees the build machine's file system as drive Z:. Paths handed to
# the tests at build time carry that drive, so that they stay right when a test moves to a
# folder on another drive (the temporary folders are on C:).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(KIOSK_TEST_PATH_PREFIX "Z:")
else()
  set(KIOSK_TEST_PATH_PREFIX "")
endif()

# kiosk_add_test(name SOURCES ... LIBS ...): one GoogleTest executable, discovered by ctest.
# Every test runs under Qt's offscreen platform with its own temporary HOME, so no test
# reads or writes the real user's data or log folders; the test main names the build and source
# folders in KIOSK_BUILD_DIR and KIOSK_SOURCE_DIR.
function(kiosk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kiosk_test_support ${ARG_LIBS} GTest::gtest)
  kiosk_set_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
