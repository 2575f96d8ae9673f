#pragma once
// What the listener's test files share: the reply the listener sends, a request line around a
// target, and a recorder of what the listener emits and reports.

#include "commands/oauth/oauth_listener.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qlm::test {

using qlm::Json;

inline const std::string kBody =
    "<html><body style='font-family:sans-serif;padding:40px'><h2>Authentication successful!</h2><p>You can close "
    "this window and return to Quillmont.</p></body></html>";
inline const std::string kReply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(kBody.size()) + "\r\nConnection: close\r\n\r\n" + kBody;

// Collects what the listener emits and reports, from its thread. The state is shared with
// the callbacks, so a detached listener finishing late never touches a dead recorder.
class Recorder {
 public:
  qlm::EmitEvent emitter() {
    return [state = state_](const std::string& name, const Json& payload) {
      std::lock_guard lock(state->mutex);
      state->events.emplace_back(name, payload);
      state->changed.notify_all();
    };
  }
  qlm::oauth::ReportError reporter() {
    return [state = state_](const std::string& message) {
      std::lock_guard lock(state->mutex);
      state->messages.push_back(message);
    };
  }
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(state_->mutex);
    return state_->messages;
  }
  // For the detached listener of start_oauth_server, which nobody can join.
  bool wait_for_event() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(30), [this] { return !state_->events.empty(); });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::string> messages;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

inline std::string request_for(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: test\r\n\r\n";
}

}  // namespace qlm::test
