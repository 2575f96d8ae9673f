#pragma once
// Everything the window needs that is built once at start-up: settings, the embedded
// content with its policy and the permission table (from the window shell's plug-in table).

#include "app/settings.h"
#include "bridge/permissions.h"
#include "content/content_server.h"

#include <memory>
#include <string>

namespace qlm::app {

struct AppContext {
  AppSettings settings;
  std::unique_ptr<content::ContentStore> store;
  std::unique_ptr<content::ContentServer> server;
  bridge::PermissionTable permissions;
};

// Builds the context; throws on failure.
AppContext build_context();

// Runs build_context() on a thread with an 8 MiB stack and waits for it. Ends the process on
// failure, as nothing can run without it.
AppContext build_context_on_large_stack();

}  // namespace qlm::app
