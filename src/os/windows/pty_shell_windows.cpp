// Windows pseudo-console: starting the shell in the console, inside a job object of its own so
// that ending the session ends everything the shell started, and the shell's handle.
//
// Standard handles: Windows connects a child's null standard handles to its pseudo-console, so
// the shell is started with STARTF_USESTDHANDLES and none (the host's own, perhaps redirected,
// handles never reach it). Wine leaves them null; there the console's own input and output
// handles are opened from inside the session (see wine_console_handles) and given explicitly.

#include "os/windows/process_start.h"
#include "os/windows/pty_windows.h"
#include "os/windows_command_line.h"
#include "os/windows_program_search.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace qlm::os::windows {
namespace {

std::wstring variable(const Environment& environment, const wchar_t* name) {
  const auto found = environment.find(name);
  return found == environment.end() ? std::wstring() : found->second;
}

// The console's input and output handles, inheritable, for a shell started under Wine. They can
// only be opened by a process attached to the console, and attaching needs a process already
// in it: a short-lived cmd.exe waiting on an empty pipe anchors the console while this process
// attaches, opens CONIN$ and CONOUT$, and detaches again. Attaching replaces this process's
// standard handles and console for that moment (serialised here, and put back after); a host
// that had a console of its own does not get it back, which Wine's test runs do not need.
struct ConsoleHandles {
  UniqueHandle input;
  UniqueHandle output;
};

DWORD wine_console_handles(HPCON console, ConsoleHandles& handles) {
  static std::mutex attaching;
  std::lock_guard lock(attaching);
  UniqueHandle anchor_input, keep_open;
  if (const DWORD error = make_pipe(anchor_input, keep_open, true, false); error != 0) return error;
  ProcessStart start;
  start.command_line = L"\"" + system_folder() + L"\\cmd.exe\" /d /q";
  start.standard_handles = true;
  start.standard_input = anchor_input.get();
  start.inherited = {anchor_input.get()};
  start.pseudo_console = console;
  StartedProcess anchor;
  if (const DWORD error = start_process(start, anchor); error != 0) return error;

  const HANDLE saved[3] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                           ::GetStdHandle(STD_ERROR_HANDLE)};
  ::FreeConsole();
  DWORD error = 0;
  // The anchor joins the console while it starts up; until then attaching fails.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!::AttachConsole(anchor.id)) {
    error = ::GetLastError();
    if (std::chrono::steady_clock::now() > give_up || ::WaitForSingleObject(anchor.process.get(), 0) == WAIT_OBJECT_0) {
      break;
    }
    ::Sleep(5);
    error = 0;
  }
  if (error == 0) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    handles.input.reset(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr));
    handles.output.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!handles.input || !handles.output) error = ::GetLastError();
    ::FreeConsole();
  }
  ::SetStdHandle(STD_INPUT_HANDLE, saved[0]);
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
  ::SetStdHandle(STD_ERROR_HANDLE, saved[2]);
  ::TerminateProcess(anchor.process.get(), 0);
  ::WaitForSingleObject(anchor.process.get(), INFINITE);
  return error;
}

class WindowsChild final : public PtyChild {
 public:
  WindowsChild(UniqueHandle process, UniqueHandle job, DWORD id)
      : process_(std::move(process)), job_(std::move(job)), id_(id) {}

  // Closing the job (kill-on-close) ends whatever the shell left running.
  ~WindowsChild() override {
    if (!ended_) terminate();
  }

  Outcome<PtyStatus> try_wait() override {
    if (!ended_) {
      const DWORD waited = ::WaitForSingleObject(process_.get(), 0);
      if (waited == WAIT_FAILED) return Outcome<PtyStatus>::error(error_text(::GetLastError()));
      if (waited == WAIT_TIMEOUT) return Outcome<PtyStatus>::ok(PtyStatus{});
      DWORD code = 0;
      if (!::GetExitCodeProcess(process_.get(), &code)) return Outcome<PtyStatus>::error(error_text(::GetLastError()));
      // The system's still-active value cannot be told from a running shell.
      if (code == STILL_ACTIVE) return Outcome<PtyStatus>::ok(PtyStatus{});
      ended_ = true;
      exit_.kind = PtyExit::Kind::Code;
      exit_.value = code;
    }
    PtyStatus status;
    status.running = false;
    status.exit = exit_;
    return Outcome<PtyStatus>::ok(status);
  }

  Outcome<void> terminate() override {
    if (ended_) return Outcome<void>::ok();
    std::string error;
    if (!::TerminateJobObject(job_.get(), 1)) {
      error = error_text(::GetLastError());
      if (!::TerminateProcess(process_.get(), 1) && ::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
        return Outcome<void>::error(error);
      }
    }
    ::WaitForSingleObject(process_.get(), 5000);
    ended_ = true;
    exit_ = PtyExit{PtyExit::Kind::Code, 1, ""};
    return Outcome<void>::ok();
  }

  std::optional<uint32_t> pid() const override {
    if (ended_) return std::nullopt;
    return id_;
  }

 private:
  UniqueHandle process_;
  UniqueHandle job_;
  DWORD id_;
  bool ended_ = false;
  PtyExit exit_;
};

class WindowsSlave final : public PtySlave {
 public:
  explicit WindowsSlave(std::shared_ptr<PseudoConsole> console) : console_(std::move(console)) {}

  Outcome<std::unique_ptr<PtyChild>> spawn_shell(const std::string& shell) override {
    using Out = Outcome<std::unique_ptr<PtyChild>>;
    const Environment environment = new_terminal_environment();
    // A shell named without a folder is looked for along the new terminal's PATH, with PATHEXT.
    const std::optional<std::string> program = find_shell_program(
        shell, narrow(variable(environment, L"PATH")), narrow(variable(environment, L"PATHEXT")),
        [](const std::string& path) { return is_file(widen(path)); });
    if (!program) return Out::error(error_text(ERROR_FILE_NOT_FOUND));
    const std::wstring profile = variable(environment, L"USERPROFILE");
    const std::wstring block = environment_block(environment);

    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return Out::error(error_text(::GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    ProcessStart start;
    start.command_line = widen(windows_command_line(*program, {}));
    start.directory = !profile.empty() && is_directory(profile) ? profile.c_str() : nullptr;
    start.environment = block.c_str();
    start.creation_flags = CREATE_SUSPENDED;  // in its job before it can start anything
    start.pseudo_console = console_->handle;
    start.standard_handles = true;
    ConsoleHandles console_handles;
    if (running_under_wine()) {
      if (const DWORD error = wine_console_handles(console_->handle, console_handles); error != 0) {
        return Out::error(error_text(error));
      }
      start.standard_input = console_handles.input.get();
      start.standard_output = console_handles.output.get();
      start.standard_error = console_handles.output.get();
      start.inherited = {console_handles.input.get(), console_handles.output.get()};
    }
    StartedProcess started;
    if (const DWORD error = start_process(start, started); error != 0) return Out::error(error_text(error));
    if (!::AssignProcessToJobObject(job.get(), started.process.get())) {
      const DWORD error = ::GetLastError();
      ::TerminateProcess(started.process.get(), 1);
      return Out::error(error_text(error));
    }
    ::ResumeThread(started.thread.get());
    return Out::ok(std::make_unique<WindowsChild>(std::move(started.process), std::move(job), started.id));
  }

 private:
  std::shared_ptr<PseudoConsole> console_;
};

}  // namespace

std::unique_ptr<PtySlave> make_pty_slave(std::shared_ptr<PseudoConsole> console) {
  return std::make_unique<WindowsSlave>(std::move(console));
}

}  // namespace qlm::os::windows
