// Windows pseudo-console (ConPTY): the console and its two pipes. The console's output arrives
// on a named pipe read with overlapped I/O, so a blocked read can be interrupted from another
// thread; its input is an ordinary pipe.

#include "os/shell_choice.h"
#include "os/windows/process_start.h"
#include "os/windows/pty_windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qlm::os::windows {

PseudoConsole::~PseudoConsole() {
  if (handle == nullptr) return;
  // Closing can wait until the console host has written its last output (and Wine waits for
  // the host to end): never on the caller's thread, which may hold the registry's lock.
  HPCON console = handle;
  try {
    std::thread([console] { ::ClosePseudoConsole(console); }).detach();
  } catch (const std::system_error&) {
    ::ClosePseudoConsole(console);
  }
}

namespace {

HRESULT resize_console(HPCON console, PtySize size) {
  return ::ResizePseudoConsole(console, COORD{static_cast<SHORT>(size.cols), static_cast<SHORT>(size.rows)});
}

class WindowsReader final : public PtyReader {
 public:
  WindowsReader(UniqueHandle pipe, UniqueHandle done, UniqueHandle wake)
      : pipe_(std::move(pipe)), done_(std::move(done)), wake_(std::move(wake)) {}

  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    if (::WaitForSingleObject(wake_.get(), 0) == WAIT_OBJECT_0) return 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = done_.get();
    DWORD count = 0;
    if (!::ReadFile(pipe_.get(), buffer, static_cast<DWORD>(size), &count, &overlapped)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE) return 0;  // the console closed its end
      if (error != ERROR_IO_PENDING) return -1;
      const HANDLE waits[2] = {done_.get(), wake_.get()};
      if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe_.get(), &overlapped);
        ::GetOverlappedResult(pipe_.get(), &overlapped, &count, TRUE);  // the buffer is ours again
        return 0;
      }
      if (!::GetOverlappedResult(pipe_.get(), &overlapped, &count, FALSE)) {
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
      }
    }
    return count;  // a console never writes zero bytes, so 0 only means end of stream
  }

  void interrupt() override { ::SetEvent(wake_.get()); }

 private:
  UniqueHandle pipe_;
  UniqueHandle done_;  // the read's completion
  UniqueHandle wake_;  // set by interrupt(); stays set
};

class WindowsWriter final : public PtyWriter {
 public:
  explicit WindowsWriter(UniqueHandle pipe) : pipe_(std::move(pipe)) {}

  // The input pipe is synchronous: a blocked write is cancelled through the thread making it.
  Outcome<void> write_all(std::string_view bytes) override {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return closed();
      HANDLE thread = nullptr;
      if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
        return Outcome<void>::error(error_text(::GetLastError()));
      }
      writing_ = UniqueHandle(thread);
    }
    Outcome<void> result = Outcome<void>::ok();
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      const BOOL ok = ::WriteFile(pipe_.get(), bytes.data(), chunk, &written, nullptr);
      std::lock_guard lock(mutex_);
      if (stopped_) {
        result = closed();
        break;
      }
      if (!ok) {
        result = Outcome<void>::error(error_text(::GetLastError()));
        break;
      }
      bytes.remove_prefix(written);
    }
    std::lock_guard lock(mutex_);
    writing_.reset();
    left_.notify_all();
    return result;
  }

  // A cancel reaches only a write already under way: it is repeated until the writer has left,
  // in case the writer was between its check of stopped_ and its next write.
  void interrupt() override {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    while (writing_) {
      ::CancelSynchronousIo(writing_.get());
      left_.wait_for(lock, std::chrono::milliseconds(5));
    }
  }

 private:
  static Outcome<void> closed() { return Outcome<void>::error("The terminal's input was closed"); }

  UniqueHandle pipe_;
  std::mutex mutex_;
  std::condition_variable left_;  // signalled when the writer leaves write_all
  UniqueHandle writing_;  // the thread in write_all, while there is one
  bool stopped_ = false;
};

class WindowsMaster final : public PtyMaster {
 public:
  WindowsMaster(std::shared_ptr<PseudoConsole> console, UniqueHandle output, UniqueHandle input)
      : console_(std::move(console)), output_(std::move(output)), input_(std::move(input)) {}

  Outcome<void> resize(PtySize size) override {
    const HRESULT result = resize_console(console_->handle, size);
    if (FAILED(result)) return Outcome<void>::error(error_text(static_cast<DWORD>(result)));
    return Outcome<void>::ok();
  }

  // The console host turns Ctrl+C into a control event and discards nothing: no key here makes
  // held output go away.
  PtyInterruptKeys interrupt_keys() override { return {}; }

  Outcome<std::shared_ptr<PtyReader>> clone_reader() override {
    using Out = Outcome<std::shared_ptr<PtyReader>>;
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), output_.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      return Out::error(error_text(::GetLastError()));
    }
    UniqueHandle pipe(copy);
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle wake(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done || !wake) return Out::error(error_text(::GetLastError()));
    return Out::ok(std::make_shared<WindowsReader>(std::move(pipe), std::move(done), std::move(wake)));
  }

  Outcome<std::unique_ptr<PtyWriter>> take_writer() override {
    using Out = Outcome<std::unique_ptr<PtyWriter>>;
    if (!input_) return Out::error("the terminal's input was already taken");
    return Out::ok(std::make_unique<WindowsWriter>(std::move(input_)));
  }

 private:
  std::shared_ptr<PseudoConsole> console_;
  UniqueHandle output_;  // read end of the console's output
  UniqueHandle input_;   // write end of the console's input, until taken
};

// The console's output pipe: a named pipe (anonymous pipes have no overlapped I/O) with a name
// of this process's own; the first instance only, never a client from another machine.
DWORD make_output_pipe(UniqueHandle& read_end, UniqueHandle& write_end) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\qlm-pty-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter.fetch_add(1));
  read_end.reset(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                    0, 65536, 0, nullptr));
  if (!read_end) return ::GetLastError();
  write_end.reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!write_end) return ::GetLastError();
  return 0;
}

}  // namespace

}  // namespace qlm::os::windows

namespace qlm::os {

using namespace windows;

Outcome<PtyPair> open_pty(PtySize size) {
  using Out = Outcome<PtyPair>;
  UniqueHandle output_read, output_write, input_read, input_write;
  if (const DWORD error = make_output_pipe(output_read, output_write); error != 0) return Out::error(error_text(error));
  if (const DWORD error = make_pipe(input_read, input_write, false, false); error != 0) {
    return Out::error(error_text(error));
  }
  auto console = std::make_shared<PseudoConsole>();
  const HRESULT created = ::CreatePseudoConsole(COORD{static_cast<SHORT>(size.cols), static_cast<SHORT>(size.rows)},
                                                input_read.get(), output_write.get(), 0, &console->handle);
  if (FAILED(created)) {
    console->handle = nullptr;
    return Out::error(error_text(static_cast<DWORD>(created)));
  }
  // The console holds its own copies of its pipe ends.
  input_read.reset();
  output_write.reset();
  PtyPair pair;
  pair.slave = make_pty_slave(console);
  pair.master = std::make_unique<WindowsMaster>(std::move(console), std::move(output_read), std::move(input_write));
  return Out::ok(std::move(pair));
}

std::string pty_default_shell() {
  const DWORD size = ::GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (size == 0) return windows_shell_choice(std::nullopt);
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(L"COMSPEC", value.data(), size));
  return windows_shell_choice(narrow(value));
}

Outcome<std::string> pty_process_cwd(uint32_t) {
  return Outcome<std::string>::error("CWD detection not supported on Windows");
}

}  // namespace qlm::os
