// The window shell's plug-in table: every command in it is granted exactly to the main window's
// own content, and its handlers answer from the window and the build's settings.

#include "shell/plugin_commands.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace qlm;
using namespace qlm::shell;

namespace {

// Stands in for the real window with fixed answers. Inner and outer values differ, and the scale
// is not 1, so a handler that takes the wrong pair or forgets to scale gives a visibly wrong
// result.
class FakeWindow : public PluginWindow {
 public:
  std::string title() const override { return "Quillmont"; }
  int scale_factor() const override { return 2; }
  WindowSize inner_size() const override { return {720, 450}; }
  WindowSize outer_size() const override { return {720, 480}; }
  WindowPoint inner_position() const override { return {10, 40}; }
  WindowPoint outer_position() const override { return {10, 10}; }
  bool has(WindowFlag flag) const override { return flag == WindowFlag::Resizable || flag == WindowFlag::Visible; }
  std::string theme() const override { return "dark"; }
  void toggle_maximize() override { ++maximize_toggles; }
  void toggle_devtools() override { ++devtools_toggles; }

  int maximize_toggles = 0;
  int devtools_toggles = 0;
};

// `commands` keeps working with the address of `window` and a callback that captures `this`, so an
// object of this type has to stay where it was built. `commands` is declared last and therefore
// destroyed first, while the window and the list are still alive.
struct Plugins {
  FakeWindow window;
  std::vector<std::pair<std::string, Json>> emitted;
  WindowPluginCommands commands;

  Plugins() {
    commands.attach(&window, AppInfo{"QLM Student", "0.1.4", "com.quillmont.student"}, "main",
                    [this](const std::string& event, const Json& payload) { emitted.emplace_back(event, payload); });
  }
};

}  // namespace

// The equal sizes and the loop work together: the loop finds a command without a grant, the sizes
// a grant without a command. Each refusal then changes just one condition of the granted call,
// either the content or the window label.
TEST(PluginTable, EveryCommandIsGrantedOnlyToTheMainWindowsOwnContent) {
  const bridge::PermissionTable permissions = plugin_permissions();
  ASSERT_EQ(permissions.allowed().size(), plugin_command_table().size());
  for (const PluginCommand& command : plugin_command_table()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(permissions.allows(command.name, "main", true));
    EXPECT_FALSE(permissions.allows(command.name, "main", false));
    EXPECT_FALSE(permissions.allows(command.name, "second", true));
  }
}

// Sizes and positions are reported after multiplying by the scale factor: the inner size 720 by
// 450 at scale 2 becomes 1440 by 900, and the outer position 10, 10 becomes 20, 20.
TEST(PluginTable, HandlersAnswerFromTheWindowAndTheSettings) {
  Plugins plugins;
  const struct Case {
    const char* command;
    Json expected;
  } cases[] = {
      {"plugin:app|name", "QLM Student"},
      {"plugin:app|version", "0.1.4"},
      {"plugin:app|identifier", "com.quillmont.student"},
      {"plugin:window|title", "Quillmont"},
      {"plugin:window|inner_size", {{"width", 1440}, {"height", 900}}},
      {"plugin:window|outer_position", {{"x", 20}, {"y", 20}}},
      {"plugin:window|is_maximizable", true},
      {"plugin:window|is_minimizable", true},
      {"plugin:window|is_maximized", false},
      {"plugin:window|theme", "dark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The answer has two layers: an empty optional means the name is not in this table, while a
    // filled one holds either a value or an error. The outer layer must be checked before the
    // inner one is read.
    const auto answer = plugins.commands.run(c.command, Json::object());
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->is_ok()) << answer->error_text();
    EXPECT_EQ(answer->value(), c.expected);
  }
  EXPECT_TRUE(plugins.commands.run("plugin:webview|internal_toggle_devtools", Json::object())->is_ok());
  EXPECT_EQ(plugins.window.devtools_toggles, 1);
  // A name from another plug-in gives no answer at all, not an error.
  EXPECT_FALSE(plugins.commands.run("plugin:fs|read_text_file", Json::object()).has_value());
}

// A missing event name is an error, but an `emit_to` aimed at another window succeeds and delivers
// nothing. So "b" is absent from the expected list, and "c", sent without a payload, arrives with
// null.
TEST(PluginTable, EventsComeBackToThisWindowOnly) {
  Plugins plugins;
  EXPECT_EQ(plugins.commands.run("plugin:event|emit", {{"payload", 1}})->error_text(),
            "invalid args `event` for command `plugin:event|emit`: expected a string");
  EXPECT_TRUE(plugins.commands.run("plugin:event|emit", {{"event", "a"}, {"payload", 1}})->is_ok());
  EXPECT_TRUE(plugins.commands.run("plugin:event|emit_to", {{"event", "b"}, {"target", "other"}})->is_ok());
  EXPECT_TRUE(plugins.commands.run("plugin:event|emit_to", {{"event", "c"}, {"target", "main"}})->is_ok());
  const std::vector<std::pair<std::string, Json>> expected = {{"a", 1}, {"c", nullptr}};
  EXPECT_EQ(plugins.emitted, expected);
}

// `attach` is not called here. The command is still recognised, so the optional is filled, and it
// holds an error instead of reaching for a window that isn't there.
TEST(PluginTable, NothingRunsBeforeTheWindowIsOpen) {
  WindowPluginCommands commands;
  EXPECT_EQ(commands.run("plugin:app|name", Json::object())->error_text(), "The window is not open");
}
