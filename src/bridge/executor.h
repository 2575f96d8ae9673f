#pragma once
// Where the bridge runs work: blocking commands on worker threads, answers on the UI thread.

#include <functional>

namespace qlm::bridge {

class Executor {
 public:
  virtual ~Executor() = default;
  virtual void run_on_worker(std::function<void()> task) = 0;
  // Queues `task` for the UI thread; callable from any thread.
  virtual void post_to_ui(std::function<void()> task) = 0;
};

}  // namespace qlm::bridge
