# The test programs a Windows build runs (under Wine, scripts/windows-test.sh): the bridge, the
# commands over the Windows OS backends, what only Windows shows (*_windows_test.cpp), and the
# pure rules beside them, which share one program here (os_rules_test). The others need what
# this build leaves out: the window (GTK, JavaScriptCore), the content store's Brotli, OpenSSL
# for the assistant's TLS test server, the program itself.
set(QLM_WINDOWS_TESTS bridge_test plugin_commands_test page_recovery_test process_test process_windows_test pty_test
    pty_windows_test oauth_test)
set(QLM_WINDOWS_RULE_TESTS windows_command_line_test.cpp windows_program_search_test.cpp
    windows_environment_test.cpp shell_choice_test.cpp)

function(qlm_windows_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qlm_shell qlm_test_platform GTest::gtest GTest::gtest_main)
  # Tests start with ctest run under Wine (CMAKE_CROSSCOMPILING_EMULATOR); listing them at build
  # time would start Wine once more for each program.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

foreach(test_name ${QLM_WINDOWS_TESTS})
  qlm_windows_test(${test_name} ${test_name}.cpp)
endforeach()
qlm_windows_test(os_rules_test ${QLM_WINDOWS_RULE_TESTS})
set_target_properties(os_rules_test PROPERTIES UNITY_BUILD ON)

add_executable(proc_emit programs/proc_emit.cpp)
target_link_libraries(proc_emit PRIVATE qlm_test_platform)
add_dependencies(process_test proc_emit)
add_dependencies(pty_test proc_emit)
