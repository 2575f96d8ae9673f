#pragma once
// What the window does when the page's web content process ends (a crash, out of memory,
// killed): reload the start address so the student is back at once, unless it keeps ending,
// in which case a message in the window takes the page's place instead of a reload loop. Once
// the program is stopping (a stop signal, the window closed) the web process ending is part of
// the stop, not a crash: nothing is reported or reloaded. Plain logic over a clock the caller passes in; the window shell does the reloading.

#include <chrono>
#include <deque>
#include <string>

namespace qlm::shell {

enum class WebProcessEnd { Crashed, OutOfMemory, Terminated };

// Nothing: the program is stopping, so the ending is expected and left alone.
enum class RecoveryStep { Reload, ShowMessage, Nothing };

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // This many endings within kWindow (this one included) stop the reloading.
  static constexpr int kEndingsBeforeMessage = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);

  RecoveryStep on_process_ended(Clock::time_point now);
  // The student asked to try again from the message: counting starts afresh.
  void on_retry();
  // The program has begun to stop; it never runs again, so this is never undone.
  void on_stopping() { stopping_ = true; }

 private:
  bool stopping_ = false;
  std::deque<Clock::time_point> endings_;  // within the last kWindow, oldest first
};

// The one line written to standard error for an ending, e.g. "qlm-student: the page's web
// process crashed; reloading qlm://localhost/". Empty for RecoveryStep::Nothing.
std::string process_ended_line(WebProcessEnd end, RecoveryStep step, const std::string& start_url);

// The message shown in the window in place of the page.
inline constexpr const char* kStoppedTitle = "The page keeps stopping";
inline constexpr const char* kStoppedText =
    "QLM Student's page stopped three times within a minute, so it was not loaded again.\n"
    "You are still signed in. Reload to try once more, or close QLM Student and start it again.";
inline constexpr const char* kStoppedReload = "Reload";

}  // namespace qlm::shell
