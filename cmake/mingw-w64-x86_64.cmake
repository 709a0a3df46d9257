# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread and
# std::mutex). KIOSK_WINDOWS_PREFIX names the folder holding Qt, OpenSSL, zint and the other
# libraries built for the same target; executables built here run under Wine, so that
# gtest_discover_tests and other build-time runs work on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_kiosk_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_kiosk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_kiosk_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_kiosk_mingw}-windres)

if(NOT KIOSK_WINDOWS_PREFIX AND DEFINED ENV{KIOSK_WINDOWS_PREFIX})
  set(KIOSK_WINDOWS_PREFIX "$ENV{KIOSK_WINDOWS_PREFIX}")
endif()
# try_compile projects see only what is listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIOSK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_kiosk_mingw})
if(KIOSK_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${KIOSK_WINDOWS_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${KIOSK_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader directly: Debian's wine wrapper warns on every run about a missing 32-bit
# half that a 64-bit program never needs.
find_program(KIOSK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT KIOSK_WINE)
  find_program(KIOSK_WINE NAMES wine64 wine)
endif()
# A runner given on the command line (scripts/windows-build gives scripts/wine-run) wins.
if(KIOSK_WINE AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KIOSK_WINE}")
endif()
