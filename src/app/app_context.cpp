/*
 * Builds the start-up state in dependency order, on a helper thread whose stack size is set here
 * instead of inherited. The thread leaves its result in a job on the waiting caller's stack, and
 * the join keeps that job alive until the thread is done with it. A reported build failure exits
 * from inside the thread, so the code after the join can take the context as present.
 */
#include "app/app_context.h"

#include "content/embedded.h"
#include "shell/plugin_commands.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace qlm::app {
namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;
constexpr int kBuildFailureStatus = 101;

struct BuildJob {
  std::optional<AppContext> context;
};

void* build_in_thread(void* arg) {
  auto* job = static_cast<BuildJob*>(arg);
  try {
    job->context.emplace(build_context());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while building the generated context: %s\n", e.what());
    std::exit(kBuildFailureStatus);
  }
  return nullptr;
}

}  // namespace

AppContext build_context() {
  AppContext context{AppSettings{}, nullptr, nullptr, shell::plugin_permissions()};
  context.store = std::make_unique<content::ContentStore>(content::embedded_content());
  if (!context.settings.use_dev_server && !context.store->contains("/index.html")) {
    throw std::runtime_error("the embedded client has no /index.html");
  }
  // The server is handed the store by reference. The store sits on the heap behind its unique_ptr,
  // so later moves of the context leave its address unchanged.
  context.server = std::make_unique<content::ContentServer>(
      *context.store, content::configured_policy(context.settings.local_cloud));
  return context;
}

AppContext build_context_on_large_stack() {
  pthread_attr_t attributes;
  pthread_t thread;
  BuildJob job;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kContextStackSize) != 0 ||
      pthread_create(&thread, &attributes, build_in_thread, &job) != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::abort();
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

}  // namespace qlm::app
