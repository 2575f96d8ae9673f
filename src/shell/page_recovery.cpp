/*
 * Decides between reloading and showing a message from the times at which the web process recently
 * ended, and words the log line for that decision. Callers must pass times that do not go
 * backwards, as the queue is pruned from the front.
 */
#include "shell/page_recovery.h"

namespace qlm::shell {

RecoveryStep PageRecovery::on_process_ended(Clock::time_point now) {
  if (stopping_) return RecoveryStep::Nothing;
  while (!endings_.empty() && now - endings_.front() >= kWindow) endings_.pop_front();
  endings_.push_back(now);
  return static_cast<int>(endings_.size()) < kEndingsBeforeMessage ? RecoveryStep::Reload : RecoveryStep::ShowMessage;
}

void PageRecovery::on_retry() { endings_.clear(); }

std::string process_ended_line(WebProcessEnd end, RecoveryStep step, const std::string& start_url) {
  if (step == RecoveryStep::Nothing) return {};
  std::string line = "qlm-student: the page's web process ";
  switch (end) {
    case WebProcessEnd::Crashed:
      line += "crashed";
      break;
    case WebProcessEnd::OutOfMemory:
      line += "ran out of memory";
      break;
    case WebProcessEnd::Terminated:
      line += "was ended";
      break;
  }
  if (step == RecoveryStep::Reload) return line + "; reloading " + start_url;
  static_assert(PageRecovery::kEndingsBeforeMessage == 3, "the line says \"third\"");
  return line + " for the third time within a minute; showing a message instead of reloading";
}

}  // namespace qlm::shell
