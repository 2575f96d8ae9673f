#pragma once
// Waiting in a test for a change that real processes, shells and threads make on their own:
// the condition is polled until a deadline. The limit only keeps a broken build from hanging
// the suite; nothing sleeps in place of an assertion.

#include <chrono>
#include <thread>

namespace qlm::test {

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace qlm::test
