# The Windows build: the layers below the window (no window: its web view, WebView2, has no
# SDK here) and the native tests that exercise them, run under Wine by scripts/windows-test.sh.
# Debian ships none of the project's libraries for mingw-w64: nlohmann-json is header-only and
# used from the host's headers; GoogleTest is built from Debian's sources; the assistant's HTTPS
# goes through WinHTTP instead of libcurl; the content store's Brotli decoder is left out (see
# the README's platform section).

# Windows 10 1809: the first with pseudo-consoles.
add_compile_definitions(_WIN32_WINNT=0x0A00 NTDDI_VERSION=0x0A000006 WIN32_LEAN_AND_MEAN NOMINMAX)

find_package(Threads REQUIRED)

# Only the nlohmann folder of the host's headers: the rest of /usr/include is Linux's.
set(QLM_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${QLM_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${QLM_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${QLM_JSON_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Compiling is nearly all of this build's time (it is built from scratch in the test command):
# each library is compiled as a few unity sources, so the headers every file includes
# (nlohmann-json, windows.h) are parsed and instantiated once per library, not once per file.
# The test programs stay one source each.
set(CMAKE_UNITY_BUILD ON)
add_subdirectory(src)
set(CMAKE_UNITY_BUILD OFF)

if(QLM_BUILD_TESTS)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)  # GTest::gtest, GTest::gtest_main
  enable_testing()
  add_subdirectory(tests/native)
endif()
