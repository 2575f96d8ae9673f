/*
 * Answers the same platform questions through the Win32 API, with UTF-8 strings outside and UTF-16
 * at each system call that takes text, converted by widen and narrow. Error texts come from
 * system_text, which appends the number in the form the tests compare. Process questions open a
 * handle by id and close it again before returning, since an open handle would itself keep the
 * process object alive. The loopback client needs Winsock, which its connect starts on first use.
 */
#include "support/test_platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <vector>

namespace qlm::test {
namespace {

std::wstring widen(const std::string& text) {
  // One wide unit per UTF-8 byte is always enough, plus one for the ending zero. Passing -1 makes
  // the count include that zero: "ab" gives 3, cut back to 2.
  std::wstring wide(text.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n - 1 : 0);
  return wide;
}

std::string narrow(const std::wstring& text) {
  // The first call only measures, ending zero included. On failure size is 0, and the one-byte
  // buffer is then cut to an empty string.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 1, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(size > 0 ? size - 1 : 0);
  return out;
}

}  // namespace

// Both the C runtime's copy (getenv) and the process's (GetEnvironmentVariable) change.
void set_env(const std::string& name, const std::string& value) {
  ::_wputenv_s(widen(name).c_str(), widen(value).c_str());
  ::SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

// The C runtime removes a variable when given an empty value, the system when given a null one;
// both copies must go, or getenv and GetEnvironmentVariable would disagree.
void unset_env(const std::string& name) {
  ::_wputenv_s(widen(name).c_str(), L"");
  ::SetEnvironmentVariableW(widen(name).c_str(), nullptr);
}

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring wide = widen(name);
  // The measuring call counts the ending zero and the second one does not: for "cmd.exe" they
  // return 8 and 7, so the resize drops the zero.
  const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(wide.c_str(), value.data(), size));
  return narrow(value);
}

std::string helper_program(const std::string& name) {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // Keeps the last separator, so the name can be appended directly. The helper is looked for
  // beside the running test program, wherever that was started from.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return narrow(folder) + name + ".exe";
}

void use_binary_standard_streams() {
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
}

// The system's own words, as FormatMessage gives them, and the number.
std::string system_text(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) ::LocalFree(buffer);
  // An error number the system has no text for still yields a line ending in the same "(os error
  // N)" form.
  if (text.empty()) return "Unknown error " + std::to_string(error) + " (os error " + std::to_string(error) + ")";
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  // System messages end in a line break, which the loop above has removed so that the number
  // follows on the same line.
  return narrow(text) + " (os error " + std::to_string(error) + ")";
}

std::string file_not_found_text() { return system_text(ERROR_FILE_NOT_FOUND); }

std::string missing_program() { return "C:\\nonexistent\\qlm-shell.exe"; }
std::string file_not_found_description() {
  const std::string text = system_text(ERROR_FILE_NOT_FOUND);
  // Searching from the end removes just the suffix that system_text added.
  return text.substr(0, text.rfind(" (os error"));
}

std::string address_in_use_text() { return system_text(WSAEADDRINUSE); }

bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this function and Windows' own does not.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

uint32_t own_process_id() { return ::GetCurrentProcessId(); }

namespace {

// One entry of the system's handle table (SystemExtendedHandleInformation, class 64).
struct SystemHandle {
  // The system fills these fields by position, so their order and sizes must stay as they are.
  void* object;
  ULONG_PTR process_id;
  ULONG_PTR value;
  ULONG granted_access;
  USHORT creator_back_trace_index;
  USHORT object_type_index;
  ULONG attributes;
  ULONG reserved;
};
struct SystemHandles {
  ULONG_PTR count;
  ULONG_PTR reserved;
  // Only the first entry is declared; the other count - 1 follow it in the same buffer, which is
  // why the loop may index past 0.
  SystemHandle handles[1];
};

// This process's entries in the system's handle table.
long handles_in_system_table() {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  // Starts at 1 MiB and doubles to 2 MiB, 4 MiB and so on until the whole table fits, as handles
  // opened meanwhile can make it longer between two calls.
  std::vector<char> buffer(1 << 20);
  ULONG needed = 0;
  LONG status;
  while ((status = query(64, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
         static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return -1;
  const auto* table = reinterpret_cast<const SystemHandles*>(buffer.data());
  long count = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->handles[i].process_id == ::GetCurrentProcessId()) ++count;
  }
  return count;
}

}  // namespace

// Wine answers GetProcessHandleCount with 0 (a process always holds some handles); its handle
// table answers truly, as Windows' does.
long open_handle_count() {
  DWORD count = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0) return static_cast<long>(count);
  return handles_in_system_table();
}

long thread_count() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  long count = 0;
  THREADENTRY32 thread{};
  // Thread32First fails unless the size is set beforehand.
  thread.dwSize = sizeof thread;
  for (BOOL more = ::Thread32First(snapshot, &thread); more; more = ::Thread32Next(snapshot, &thread)) {
    // The snapshot holds the threads of the whole system, whatever process id it was asked for, so
    // others are filtered out here.
    if (thread.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

bool process_ended(uint32_t pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  // A process handle becomes signalled when the process ends; a wait of 0 ms only looks and never
  // blocks.
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

// An ended process lives on as an object while any handle holds it.
bool child_held(uint32_t pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  ::CloseHandle(process);
  return true;
}

// The system lets go of an ended process's object once its last handle is closed; Wine's
// server does so a moment later.
bool child_reaped(uint32_t pid) {
  // Waits at most 500 times 10 ms, about five seconds, and stops as soon as the object is gone.
  // The call after the loop decides the answer.
  for (int attempt = 0; attempt < 500 && child_held(pid); ++attempt) ::Sleep(10);
  return !child_held(pid);
}

std::string TestShell::print(const std::string& text) const {
  // cmd's caret escapes the next character: typed "ab^cd", printed "abcd".
  const size_t half = text.size() / 2;
  // "READY_42" is typed as echo READ^Y_42; with fewer than two characters the caret would hide
  // nothing.
  return "echo " + text.substr(0, half) + "^" + text.substr(half);
}

std::string TestShell::run(const std::string& program, const std::string& arguments) const {
  return "\"" + program + "\" " + arguments;
}

std::string TestShell::start_in_background(const std::string& program, const std::string& arguments) const {
  // start takes a first quoted argument as a window title, so the empty pair keeps the quoted
  // program from being read as one. With /b it shares the console instead of opening another.
  return "start /b \"\" " + run(program, arguments);
}

const TestShell& test_shell() {
  // In cmd's prompt, $G stands for > and $S for a blank, giving "qlm> ". A line is ended with
  // "\r", which is what the Enter key sends to a console.
  static const TestShell shell{"COMSPEC", "cmd.exe", "\r", "prompt qlm$G$S", "echo CWD[%CD%]", "USERPROFILE"};
  return shell;
}

namespace {

class WindowsClient final : public LoopbackClient {
 public:
  explicit WindowsClient(SOCKET socket) : socket_(socket) {}
  ~WindowsClient() override {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
  }
  void send(const std::string& bytes) override { ::send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0); }
  void shut_down_sending() override { ::shutdown(socket_, SD_SEND); }
  // A close by the peer (0) and an error or timeout (negative) both end the loop, and what arrived
  // before is still returned.
  std::string read_to_end() override {
    std::string reply;
    char buffer[4096];
    int n;
    while ((n = ::recv(socket_, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
    return reply;
  }
  void reset() override {
    const linger abort{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    ::closesocket(socket_);
    // Marks the socket as closed so that the destructor does not close the same handle value
    // again.
    socket_ = INVALID_SOCKET;
  }

 private:
  SOCKET socket_;
};

}  // namespace

std::unique_ptr<LoopbackClient> LoopbackClient::connect(uint16_t port) {
  // Winsock must be started before any socket call. The static runs this once, also when several
  // threads connect together, and a failed start makes each later connect return null.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return nullptr;
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return nullptr;
  // Windows takes this timeout as a DWORD of milliseconds, not as a timeval.
  const DWORD patience = 30000;  // only a guard against a hang when something is broken
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(socket);
    return nullptr;
  }
  return std::make_unique<WindowsClient>(socket);
}

}  // namespace qlm::test
