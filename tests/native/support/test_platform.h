#pragma once
// What the native tests ask of the platform they run on, so one test table serves POSIX and
// Windows: environment variables, the helper programs' paths, the shell's dialect, whether a
// process is gone, a loopback client socket. POSIX: test_platform_posix.cpp; Windows (run under
// Wine): test_platform_windows.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qlm::test {

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);
std::optional<std::string> get_env(const std::string& name);

// Restores an environment variable when it goes out of scope.
class EnvGuard {
 public:
  explicit EnvGuard(std::string name) : name_(std::move(name)), saved_(get_env(name_)) {}
  ~EnvGuard() {
    if (saved_) {
      set_env(name_, *saved_);
    } else {
      unset_env(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// The path of a helper program of tests/native/programs, built beside the tests.
std::string helper_program(const std::string& name);

// Standard output and error pass bytes unchanged (Windows' C runtime would turn "\n" into
// "\r\n").
void use_binary_standard_streams();

// The system's text for "no such file" as the process commands word it, with its number.
std::string file_not_found_text();

// A program path that does not exist, and the system's words for that (without the number).
std::string missing_program();
std::string file_not_found_description();

// The system's text for a port already bound, as the listener words it, with its number.
std::string address_in_use_text();

// True on Windows when the program runs under Wine rather than on Windows itself.
bool under_wine();

// This process's id.
uint32_t own_process_id();

// What this process holds open (POSIX: file descriptors; Windows: kernel handles) and how many
// threads it runs.
long open_handle_count();
long thread_count();

// Whether process `pid` has ended (or never was): gone, or ended and waiting to be collected.
bool process_ended(uint32_t pid);

// A child started by this process: `child_held` while its id is still reserved for us (POSIX:
// an unreaped child; Windows: a handle still holds the process); `child_reaped` once nothing
// of it is left.
bool child_held(uint32_t pid);
bool child_reaped(uint32_t pid);

// The shell the terminal tests run, and how its command lines are typed.
struct TestShell {
  std::string variable;  // the environment variable that names the shell: SHELL or COMSPEC
  std::string program;   // a plain shell: /bin/sh or cmd.exe
  std::string enter;     // the key that ends a typed line
  // A command printing `text` whose typed (echoed) form does not contain `text`.
  std::string print(const std::string& text) const;
  // A command line that runs `program` with `arguments` (plain words); and one that starts it in
  // the background and returns to the prompt at once.
  std::string run(const std::string& program, const std::string& arguments) const;
  std::string start_in_background(const std::string& program, const std::string& arguments) const;
  // A command line that sets the prompt to "qlm> ".
  std::string prompt;
  // A command line that prints the shell's current folder as "CWD[folder]".
  std::string print_folder;
  // The environment variable naming the folder a new terminal starts in: HOME or USERPROFILE.
  std::string home_variable;
};
const TestShell& test_shell();

// A client socket connected to 127.0.0.1:`port`; closed when destroyed.
class LoopbackClient {
 public:
  static std::unique_ptr<LoopbackClient> connect(uint16_t port);
  virtual ~LoopbackClient() = default;
  virtual void send(const std::string& bytes) = 0;
  virtual void shut_down_sending() = 0;
  // Everything the peer sends until it closes (waits at most 30 s for each piece).
  virtual std::string read_to_end() = 0;
  // Closes at once with a reset instead of an orderly end.
  virtual void reset() = 0;
};

}  // namespace qlm::test
