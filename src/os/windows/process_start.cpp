/*
 * Starts Windows processes through CreateProcessW and makes pipes whose ends can be marked for
 * inheritance. start_process builds an attribute list only when there are handles to pass on or a
 * pseudo console to attach, and fills the caller's StartedProcess only on success. A handle listed
 * in start.inherited must already be inheritable, which make_pipe can arrange. Results are 0 for
 * success or a Windows error code.
 */
#include "os/windows/process_start.h"

#include <memory>

namespace qlm::os::windows {
namespace {

// Expects an initialised list, so make_attribute_list frees the block by hand when initialising
// fails.
struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    ::DeleteProcThreadAttributeList(list);
    ::HeapFree(::GetProcessHeap(), 0, list);
  }
};
using AttributeList = std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

DWORD make_attribute_list(DWORD count, AttributeList& list) {
  // The first call below, given no list, is expected to fail and only reports the bytes needed for
  // count attributes.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, count, 0, &size);
  auto* memory = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(::HeapAlloc(::GetProcessHeap(), 0, size));
  if (memory == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  if (!::InitializeProcThreadAttributeList(memory, count, 0, &size)) {
    // Read before HeapFree, which could replace the last error.
    const DWORD error = ::GetLastError();
    ::HeapFree(::GetProcessHeap(), 0, memory);
    return error;
  }
  list.reset(memory);
  return 0;
}

}  // namespace

DWORD start_process(ProcessStart& start, StartedProcess& started) {
  // Handles plus a pseudo console give 2, either alone gives 1; with 0 the list stays null and the
  // extended flag is left out.
  const DWORD count = (start.inherited.empty() ? 0 : 1) + (start.pseudo_console != nullptr ? 1 : 0);
  AttributeList list;
  if (count > 0) {
    if (const DWORD error = make_attribute_list(count, list); error != 0) return error;
  }
  // The list keeps a pointer to the handle array rather than a copy, so start.inherited must stay
  // unchanged until CreateProcessW returns.
  if (!start.inherited.empty() &&
      !::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, start.inherited.data(),
                                   start.inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return ::GetLastError();
  }
  // This attribute takes the pseudo console handle itself as its value, not the address of a
  // variable holding it.
  if (start.pseudo_console != nullptr &&
      !::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, start.pseudo_console,
                                   sizeof(HPCON), nullptr, nullptr)) {
    return ::GetLastError();
  }

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.lpAttributeList = list.get();
  if (start.standard_handles) {
    info.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = start.standard_input;
    info.StartupInfo.hStdOutput = start.standard_output;
    info.StartupInfo.hStdError = start.standard_error;
  }
  DWORD flags = start.creation_flags | (count > 0 ? EXTENDED_STARTUPINFO_PRESENT : 0);
  if (start.environment != nullptr) flags |= CREATE_UNICODE_ENVIRONMENT;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line.
  std::wstring command_line = start.command_line;
  // Inheritance is turned on only together with a handle list, which limits the child to the
  // listed handles instead of every inheritable one in this process.
  if (!::CreateProcessW(start.application.empty() ? nullptr : start.application.c_str(), command_line.data(), nullptr, nullptr, start.inherited.empty() ? FALSE : TRUE, flags,
                        const_cast<wchar_t*>(start.environment), start.directory, &info.StartupInfo, &process)) {
    return ::GetLastError();
  }
  started.process.reset(process.hProcess);
  started.thread.reset(process.hThread);
  started.id = process.dwProcessId;
  return 0;
}

DWORD make_pipe(UniqueHandle& read_end, UniqueHandle& write_end, bool inheritable_read, bool inheritable_write) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return ::GetLastError();
  // Both ends get their owners before the flags are set, so a failure below leaks neither.
  // CreatePipe without security attributes makes them non-inheritable, so only a requested end
  // reaches a child; a stray write end there would keep the reader from seeing the end of the
  // stream.
  read_end.reset(read);
  write_end.reset(write);
  if ((inheritable_read && !::SetHandleInformation(read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) ||
      (inheritable_write && !::SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))) {
    return ::GetLastError();
  }
  return 0;
}

}  // namespace qlm::os::windows
