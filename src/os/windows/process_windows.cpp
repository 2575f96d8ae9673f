// Child programs on Windows: CreateProcessW with the arguments quoted by the command-line rules
// (os/windows_command_line.h). The program file is found here, not by CreateProcessW
// (os/windows_program_search.h: this program's folder, the system folder, the Windows folder,
// then PATH; never the current folder), so that a batch file is known before it starts: Windows
// would run it through cmd.exe, whose parsing of the command line differs, so it is started
// through cmd.exe here with its arguments escaped for cmd.exe, or refused.

#include "os/process.h"

#include "os/windows/child_handle.h"
#include "os/windows/process_start.h"
#include "os/windows_command_line.h"
#include "os/windows_program_search.h"

#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace qlm::os {

using windows::error_text_with_number;
using windows::UniqueHandle;

struct ChildProcessAccess {
  static ChildProcess make(uint32_t id, std::unique_ptr<ChildHandle> handle) {
    return ChildProcess(id, std::move(handle));
  }
};

namespace {

bool contains_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The error text for a start that failed, or "" when the request itself is fine.
std::string refuse_request(const std::string& program, const std::vector<std::string>& args) {
  bool has_nul = contains_nul(program);
  for (const std::string& arg : args) has_nul = has_nul || contains_nul(arg);
  if (has_nul) return "the program name or an argument contains a NUL character";
  return "";
}

std::vector<std::string> program_folders() {
  std::vector<std::string> folders;
  wchar_t own[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const std::wstring path(own, length);
    folders.push_back(windows::narrow(path.substr(0, path.find_last_of(L"\\/") + 1)));
  }
  folders.push_back(windows::narrow(windows::system_folder()));
  folders.push_back(windows::narrow(windows::windows_folder()));
  if (const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0); size > 0) {
    std::wstring path(size, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
    for (std::string& folder : split_search_list(windows::narrow(path))) folders.push_back(std::move(folder));
  }
  return folders;
}

// The name Windows opens for `path`: absolute, with the trailing dots and blanks of its last
// part dropped (so "x.bat." is a batch file too).
std::wstring full_path(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return path;
  full.resize(written);
  return full;
}

// The program file and the command line that start `program` with `args`, or why they cannot.
Outcome<void> prepare_start(const std::string& program, const std::vector<std::string>& args,
                            windows::ProcessStart& start) {
  if (const std::string refusal = refuse_request(program, args); !refusal.empty()) {
    return Outcome<void>::error(refusal);
  }
  const std::optional<std::string> found = find_process_program(
      program, program_folders(), [](const std::string& path) { return windows::is_file(windows::widen(path)); });
  if (!found) return Outcome<void>::error(error_text_with_number(ERROR_FILE_NOT_FOUND));
  if (is_batch_file(windows::narrow(full_path(windows::widen(*found))))) {
    const Outcome<std::string> line = windows_batch_command_line(*found, args);
    if (!line) return Outcome<void>::error(line.error_text());
    start.application = windows::system_folder() + L"\\cmd.exe";
    start.command_line = windows::widen(line.value());
  } else {
    start.application = windows::widen(*found);
    start.command_line = windows::widen(windows_command_line(program, args));
  }
  return Outcome<void>::ok();
}

void read_to_end(HANDLE pipe, std::string& sink) {
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) sink.append(buffer, read);
}

// Inheritable copies of the host's standard handles (none where the host has none).
struct InheritedStandardHandles {
  UniqueHandle handles[3];
};

void duplicate_standard_handles(InheritedStandardHandles& copies) {
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    const HANDLE own = ::GetStdHandle(which[i]);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      copies.handles[i].reset(copy);
    }
  }
}

}  // namespace

Outcome<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args) {
  using Out = Outcome<CapturedRun>;
  windows::ProcessStart start;
  if (const Outcome<void> prepared = prepare_start(program, args, start); !prepared) {
    return Out::error(prepared.error_text());
  }
  UniqueHandle input_read, input_write, output_read, output_write, errors_read, errors_write;
  for (auto [read, write, child_reads] :
       {std::tuple{&input_read, &input_write, true}, std::tuple{&output_read, &output_write, false},
        std::tuple{&errors_read, &errors_write, false}}) {
    if (const DWORD error = windows::make_pipe(*read, *write, child_reads, !child_reads); error != 0) {
      return Out::error(error_text_with_number(error));
    }
  }
  start.creation_flags = CREATE_NO_WINDOW;
  start.standard_handles = true;
  start.standard_input = input_read.get();
  start.standard_output = output_write.get();
  start.standard_error = errors_write.get();
  start.inherited = {input_read.get(), output_write.get(), errors_write.get()};
  windows::StartedProcess started;
  if (const DWORD error = windows::start_process(start, started); error != 0) {
    return Out::error(error_text_with_number(error));
  }
  // Nothing is ever written: closing our ends now lets the program see end of input, and
  // closing the write ends lets us see end of output once the program is done.
  input_read.reset();
  input_write.reset();
  output_write.reset();
  errors_write.reset();

  CapturedRun run;
  // Standard error on a thread of its own, so a program filling either pipe never stalls.
  std::thread errors([&] { read_to_end(errors_read.get(), run.standard_error); });
  read_to_end(output_read.get(), run.standard_output);
  errors.join();
  ::WaitForSingleObject(started.process.get(), INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(started.process.get(), &code)) run.exit_code = static_cast<int>(code);
  return Out::ok(std::move(run));
}

Outcome<ChildProcess> spawn_background(const std::string& program, const std::vector<std::string>& args) {
  using Out = Outcome<ChildProcess>;
  windows::ProcessStart start;
  if (const Outcome<void> prepared = prepare_start(program, args, start); !prepared) {
    return Out::error(prepared.error_text());
  }
  InheritedStandardHandles standard;
  duplicate_standard_handles(standard);
  start.standard_handles = true;
  start.standard_input = standard.handles[0].get();
  start.standard_output = standard.handles[1].get();
  start.standard_error = standard.handles[2].get();
  for (const UniqueHandle& handle : standard.handles) {
    if (handle) start.inherited.push_back(handle.get());
  }
  windows::StartedProcess started;
  if (const DWORD error = windows::start_process(start, started); error != 0) {
    return Out::error(error_text_with_number(error));
  }
  return Out::ok(ChildProcessAccess::make(started.id, std::make_unique<ChildHandle>(std::move(started.process))));
}

ChildProcess::ChildProcess(uint32_t id, std::unique_ptr<ChildHandle> handle) : id_(id), handle_(std::move(handle)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

bool ChildProcess::has_exited() const {
  if (!handle_) return true;
  return ::WaitForSingleObject(handle_->process(), 0) != WAIT_TIMEOUT;  // a failing query counts as ended
}

Outcome<void> ChildProcess::terminate() {
  if (!handle_) return Outcome<void>::ok();
  if (::TerminateProcess(handle_->process(), 1)) return Outcome<void>::ok();
  const DWORD error = ::GetLastError();
  // Refused for lack of access: the program has already ended when its status still answers.
  if (error == ERROR_ACCESS_DENIED && ::WaitForSingleObject(handle_->process(), 0) == WAIT_OBJECT_0) {
    return Outcome<void>::ok();
  }
  return Outcome<void>::error(error_text_with_number(error));
}

// Windows keeps no zombies: closing the handle lets the id go once the program has ended.
void ChildProcess::release_and_reap() && { handle_.reset(); }

}  // namespace qlm::os
