#pragma once
// The seam between the start-up and the windowing platform: one main window whose web view
// shows the client from the app's private origin and carries the command bridge.

#include "bridge/dispatcher.h"
#include "bridge/executor.h"
#include "common/events.h"
#include "content/content_server.h"

#include <functional>
#include <memory>
#include <string>

namespace qlm::shell {

struct WindowConfig {
  std::string label;  // "main"
  std::string title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  std::string background;      // CSS colour of the window and the view until the page paints
  std::string app_identifier;  // names the per-user data folders
  std::string product_name;    // told to the page
  std::string package_name;    // told to WebDriver sessions
  std::string version;         // "major.minor.patch"
  std::string app_origin;      // e.g. "qlm://localhost"
  std::string start_url;       // the origin's root, or the development server
  std::string dev_server_origin;  // counts as the app's own in development builds; empty otherwise
  std::string bridge_key;
  bool automation = false;  // let WebKitWebDriver drive the window
  // Called on the UI thread each time the main frame commits a new document (the first load, a
  // reload, the reload after a crashed web process), before any of its scripts can call the
  // bridge: whatever the previous document held open belongs to nobody now.
  std::function<void()> on_new_document;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Available before the window exists, so the bridge can be wired first.
  virtual bridge::Executor& executor() = 0;
  virtual bridge::PluginCommands& plugin_commands() = 0;
  // Delivers a page event from any thread.
  virtual EmitEvent event_emitter() = 0;

  // Creates the window and its web view; throws std::runtime_error when it cannot.
  virtual void open(const WindowConfig& config, const content::ContentServer* content,
                    bridge::Dispatcher& dispatcher) = 0;
  // Runs the event loop until the window closes.
  virtual void run() = 0;
};

// Initialises the platform's toolkit; throws when no display can be opened.
std::unique_ptr<WindowHost> create_window_host(int& argc, char**& argv);

}  // namespace qlm::shell
