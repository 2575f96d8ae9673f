#pragma once
// CreateProcessW with an attribute list, for the process commands and the terminal sessions:
// a child inherits exactly the handles named here (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), never
// a pipe end that another thread happens to be creating at the same moment, and may be placed
// in a pseudo-console.

#include "os/windows/win_support.h"

#include <string>
#include <vector>

namespace qlm::os::windows {

struct ProcessStart {
  std::wstring application;  // the program file; empty: the command line's first word, searched for
  std::wstring command_line;
  const wchar_t* directory = nullptr;    // none: the host's
  const wchar_t* environment = nullptr;  // a UTF-16 block; none: the host's
  DWORD creation_flags = 0;
  bool standard_handles = false;  // STARTF_USESTDHANDLES with the three below
  HANDLE standard_input = nullptr;
  HANDLE standard_output = nullptr;
  HANDLE standard_error = nullptr;
  std::vector<HANDLE> inherited;  // inheritable handles the child gets; empty: none
  HPCON pseudo_console = nullptr;
};

struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;
  DWORD id = 0;
};

// Starts the process; answers 0 and the handles, or the Win32 error.
DWORD start_process(ProcessStart& start, StartedProcess& started);

// A pipe whose ends do not close on their own; `inheritable_read`/`inheritable_write` mark
// the end a child gets. Answers 0 or the Win32 error.
DWORD make_pipe(UniqueHandle& read_end, UniqueHandle& write_end, bool inheritable_read, bool inheritable_write);

}  // namespace qlm::os::windows
