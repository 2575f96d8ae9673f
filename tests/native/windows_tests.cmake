# The tests a Windows build runs (under Wine, scripts/windows-test.sh): the bridge, the commands
# over the Windows OS backends, and the pure rules beside them. The others need what this build
# leaves out: the window (GTK, JavaScriptCore), the content store's Brotli, OpenSSL for the
# assistant's TLS test server, the program itself.
set(QLM_WINDOWS_TESTS bridge_test plugin_commands_test page_recovery_test process_test pty_test oauth_test
    windows_command_line_test)
foreach(test_name ${QLM_WINDOWS_TESTS})
  add_executable(${test_name} ${test_name}.cpp)
  target_link_libraries(${test_name} PRIVATE qlm_shell qlm_test_platform GTest::gtest GTest::gtest_main)
  # Tests start with ctest run under Wine (CMAKE_CROSSCOMPILING_EMULATOR); listing them at build
  # time would start Wine once more for each program.
  add_test(NAME ${test_name} COMMAND ${test_name})
  set_tests_properties(${test_name} PROPERTIES TIMEOUT 600)
endforeach()

add_executable(proc_emit programs/proc_emit.cpp)
target_link_libraries(proc_emit PRIVATE qlm_test_platform)
add_dependencies(process_test proc_emit)
add_dependencies(pty_test proc_emit)
