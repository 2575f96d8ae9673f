#pragma once
// Executor over GLib's main context (UI thread) and a small worker pool.

#include "bridge/executor.h"
#include "bridge/worker_pool.h"

namespace qlm::shell::gtk {

class UiExecutor : public bridge::Executor {
 public:
  void run_on_worker(std::function<void()> task) override { workers_.submit(std::move(task)); }
  void post_to_ui(std::function<void()> task) override;

 private:
  bridge::WorkerPool workers_{4};
};

}  // namespace qlm::shell::gtk
