#include "app/startup.h"

#include "app/app_context.h"
#include "app/command_line.h"
#include "app/shared_state.h"
#include "bridge/dispatcher.h"
#include "bridge/bridge_key.h"
#include "commands/process/process_map.h"
#include "commands/pty/pty_commands.h"
#include "commands/pty/pty_map.h"
#include "shell/window_host.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qlm::app {
namespace {

constexpr int kBuildFailureStatus = 101;

[[noreturn]] void fail_build(const std::string& message) {
  std::fprintf(stderr, "error while building application: %s\n", message.c_str());
  std::exit(kBuildFailureStatus);
}

// The window shell. Every argument is ours, so the toolkit sees the program name only.
std::unique_ptr<shell::WindowHost> start_window_shell(int argc, char** argv, const AppSettings& defaults) {
  int toolkit_argc = 1;
  std::string program_name = argc > 0 && argv[0] != nullptr ? argv[0] : std::string(defaults.package_name);
  char* toolkit_argv_storage[] = {program_name.data(), nullptr};
  char** toolkit_argv = toolkit_argv_storage;
  try {
    return shell::create_window_host(toolkit_argc, toolkit_argv);
  } catch (const std::exception& e) {
    fail_build(e.what());
  }
}

// The shared registries, before any window exists. They live until the process ends and are
// never drained at exit.
void register_shared_registries(SharedState& state) {
  state.manage(std::make_shared<process::ProcessMap>());
  state.manage(std::make_shared<pty::PtyMap>());
}

// The main window and its web view, as the settings describe them.
shell::WindowConfig main_window_config(const AppSettings& settings, const std::string& bridge_key, bool automation) {
  shell::WindowConfig config;
  config.label = settings.window.label;
  config.title = settings.window.title;
  config.width = settings.window.width;
  config.height = settings.window.height;
  config.min_width = settings.window.min_width;
  config.min_height = settings.window.min_height;
  config.background = settings.window.background;
  config.app_identifier = settings.identifier;
  config.product_name = settings.product_name;
  config.package_name = settings.package_name;
  config.version = settings.version;
  config.app_origin = settings.app_origin;
  config.start_url = settings.use_dev_server ? std::string(settings.dev_server_url) : std::string(settings.app_origin) + "/";
  if (settings.use_dev_server) config.dev_server_origin = "http://127.0.0.1:1422";
  config.bridge_key = bridge_key;
  config.automation = automation;
  return config;
}

}  // namespace

int run(int argc, char** argv) {
  // The command line is read before the toolkit starts, so --help, --version and a usage error
  // need no display.
  const AppSettings defaults;
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const CommandLine line = parse_command_line(args);
  switch (line.action) {
    case CommandLine::Action::PrintVersion:
      std::fputs(version_text(defaults).c_str(), stdout);
      return 0;
    case CommandLine::Action::PrintHelp:
      std::fputs(help_text(defaults).c_str(), stdout);
      return 0;
    case CommandLine::Action::Refuse:
      std::fprintf(stderr, "%s: %s\n%s", std::string(defaults.package_name).c_str(), line.error.c_str(),
                   usage_text(defaults).c_str());
      return kUsageStatus;
    case CommandLine::Action::OpenWindow:
      break;
  }
  const bool automation = line.automation;

  const std::unique_ptr<shell::WindowHost> host = start_window_shell(argc, argv, defaults);
  const std::string bridge_key = bridge::generate_bridge_key();
  SharedState state;
  register_shared_registries(state);
  AppContext context = build_context_on_large_stack();

  // The command handler with the command table and the host's own plug-in commands.
  bridge::Dispatcher dispatcher(bridge_key,
                                bridge::CommandContext{state.get<pty::PtyMap>(), state.get<process::ProcessMap>(),
                                                       host->event_emitter()},
                                std::move(context.permissions), host->executor(), &host->plugin_commands());

  shell::WindowConfig config = main_window_config(context.settings, bridge_key, automation);
  // Terminal sessions belong to the document that opened them: once another document replaced
  // it (a reload, the reload after a crashed web process), nobody can reach them any more.
  // Background programs started with spawn_process are meant to outlive the page and stay.
  config.on_new_document = [&sessions = state.get<pty::PtyMap>()] { pty::end_pty_sessions(sessions); };
  try {
    host->open(config, context.server.get(), dispatcher);
  } catch (const std::exception& e) {
    fail_build(e.what());
  }

  // Until the window closes. Then exit at once: nothing is drained or joined, so a shell,
  // a background program or an assistant call still in flight cannot hold the process open.
  host->run();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace qlm::app
