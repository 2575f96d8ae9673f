#include "shell/gtk/stop_signals.h"

#include <glib-unix.h>
#include <glib.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace qlm::shell::gtk {
namespace {

// The handler only sets the flag and wakes the event loop through the pipe: both are safe in a
// signal handler, and the flag is set before any other thread can see the web process gone.
std::atomic<bool> received{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int wake_pipe[2] = {-1, -1};

void on_signal(int) {
  // Back to the defaults for both, so that a second signal ends the process at once.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGINT, &fallback, nullptr);
  ::sigaction(SIGTERM, &fallback, nullptr);
  received.store(true);
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &byte, 1);
}

gboolean on_wake(gint, GIOCondition, gpointer data) {
  auto* stop = static_cast<std::function<void()>*>(data);
  (*stop)();
  delete stop;
  return G_SOURCE_REMOVE;
}

}  // namespace

void stop_on_signals(std::function<void()> stop) {
  if (wake_pipe[0] >= 0) return;
  if (!g_unix_open_pipe(wake_pipe, FD_CLOEXEC, nullptr)) return;  // then the signals keep their defaults
  g_unix_set_fd_nonblocking(wake_pipe[1], TRUE, nullptr);
  g_unix_fd_add(wake_pipe[0], G_IO_IN, &on_wake, new std::function<void()>(std::move(stop)));

  struct sigaction action = {};
  action.sa_handler = &on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool stop_signal_received() { return received.load(); }

}  // namespace qlm::shell::gtk
