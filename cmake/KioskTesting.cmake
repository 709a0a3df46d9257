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
#
# ODBC_POOLING: the executable's tests need the ODBC driver manager's connection pooling on (their
# stand-in fixture is made with Pooling::on). Each of its tests then carries
# KIOSK_STANDIN_POOLING=on, which the runner under Wine (scripts/wine-run) reads to turn pooling
# on before the process starts; on Linux the fixture turns it on itself.
function(kiosk_add_test name)
  cmake_parse_arguments(ARG "ODBC_POOLING" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kiosk_test_support ${ARG_LIBS} GTest::gtest)
  kiosk_set_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(pooling_property)
  if(ARG_ODBC_POOLING)
    set(pooling_property ENVIRONMENT_MODIFICATION "KIOSK_STANDIN_POOLING=set:on")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${pooling_property})
endfunction()
