// The bridge's dispatch: key and caller checks, permissions, argument decoding with its exact
// texts, and where commands run.

#include "bridge/dispatcher.h"
#include "bridge/worker_pool.h"
#include "bridge/bridge_key.h"
#include "commands/process/process_map.h"
#include "commands/pty/pty_map.h"
#include "shell/plugin_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

using namespace qlm;
using namespace qlm::bridge;

namespace {

// Runs workers on real threads; UI tasks wait in a queue that the test drains.
class TestExecutor : public Executor {
 public:
  // Hands the task straight to the two pool threads, so it may already be running, or finished,
  // while the test thread is still inside handle().
  void run_on_worker(std::function<void()> task) override { pool_.submit(std::move(task)); }
  void post_to_ui(std::function<void()> task) override {
    // Pool threads can post here while the test thread is in drain(), so ui_ is touched only with
    // mutex_ held.
    std::lock_guard lock(mutex_);
    ui_.push_back(std::move(task));
    posted_.notify_all();
  }
  // Runs UI tasks until `count` have run or a generous deadline passes.
  void drain(size_t count) {
    // The deadline restarts for each awaited task, so drain(2) may wait up to twice 30 seconds. A
    // timeout just returns without a failure, so the caller must check afterwards that the
    // expected answer came.
    for (size_t done = 0; done < count;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        // The predicate covers both a spurious wake-up and a task posted before the wait began,
        // which would otherwise have its notification lost.
        if (!posted_.wait_for(lock, std::chrono::seconds(30), [&] { return !ui_.empty(); })) return;
        task = std::move(ui_.front());
        ui_.pop_front();
      }
      // Runs after the inner scope has released mutex_. A task that posts another UI task would
      // otherwise lock the same non-recursive mutex twice on this thread.
      task();
      ++done;
    }
  }

 private:
  WorkerPool pool_{2};
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> ui_;
};

// Answers one command with a fixed size and returns nullopt for the rest. The dispatcher reports a
// granted command that gets nullopt as "not found", which the plugin:app|name check relies on.
class BlockingPlugins : public PluginCommands {
 public:
  std::optional<CommandResult> run(std::string_view command, const Json&) override {
    if (command == "plugin:window|inner_size") return CommandResult::ok(Json{{"width", 1440}, {"height", 900}});
    return std::nullopt;
  }
};

class BridgeDispatch : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "0123456789abcdefghij";

  // Answers of UI-thread commands (and refusals) arrive inside handle(); asynchronous ones later.
  std::vector<CommandResult> call(const std::string& command, Json args, const std::string& key = kKey,
                                  bool app_origin = true, const std::string& label = "main") {
    // The callback holds a reference to this local, so call() suits only commands that answer
    // before handle() returns. The run_command and spawn_process rows that come through here all
    // fail while their arguments are decoded, so no worker answers late.
    std::vector<CommandResult> answers;
    dispatcher.handle(Call{key, command, std::move(args), label, app_origin},
                      [&answers](CommandResult r) { answers.push_back(std::move(r)); });
    return answers;
  }

  // Uses non-fatal checks so that a table loop goes on to its next row after a mismatch. The
  // placeholder text keeps answers[0] from being read when no answer came.
  std::string error_of(const std::string& command, Json args) {
    auto answers = call(command, std::move(args));
    EXPECT_EQ(answers.size(), 1u) << command;
    if (answers.empty()) return "<no answer>";
    EXPECT_FALSE(answers[0].is_ok()) << command;
    return answers[0].error_text();
  }

  pty::PtyMap ptys;
  process::ProcessMap processes;
  TestExecutor executor;
  BlockingPlugins plugins;
  // Declared last because its initializer uses the members above, which must already be
  // constructed. It is also destroyed first, before the maps, executor and plugins it was given.
  Dispatcher dispatcher{kKey, CommandContext{ptys, processes, [](const std::string&, const Json&) {}},
                        shell::plugin_permissions(), executor, &plugins};
};

}  // namespace

// One key is reported at a time: spawn_pty with no members names cols, and with cols given it
// names rows. Arguments that are null or an array are treated as lacking the key rather than as a
// separate kind of error.
TEST_F(BridgeDispatch, MissingArgumentNamesTheCommandAndTheKey) {
  struct Case {
    const char* command;
    Json args;
    const char* key;
  } cases[] = {
      {"spawn_pty", Json::object(), "cols"},
      {"spawn_pty", {{"cols", 80}}, "rows"},
      {"read_pty", Json::object(), "id"},
      {"read_pty", nullptr, "id"},
      {"write_pty", {{"id", 1}}, "data"},
      {"resize_pty", {{"id", 1}, {"cols", 80}}, "rows"},
      {"kill_pty", Json::object(), "id"},
      {"get_pty_cwd", Json::array(), "id"},
      {"run_command", {{"program", "ls"}}, "args"},
      {"spawn_process", {{"args", Json::array()}}, "program"},
      {"kill_process", Json::object(), "pid"},
      {"is_process_running", Json::object(), "pid"},
      {"ask_ta", {{"context", ""}, {"history", Json::array()}}, "question"},
  };
  for (const auto& c : cases) {
    const std::string command = c.command;
    EXPECT_EQ(error_of(command, c.args), "invalid args `" + std::string(c.key) + "` for command `" + command +
                                             "`: command " + command + " missing required key " + c.key);
  }
}

// A whole number outside the range is an "invalid value", while another JSON kind is an "invalid
// type". So 70000 exceeds the u16 limit of 65535 and 4294967296 is one past the u32 limit, but
// 80.5 is not rounded and "80" is not parsed. For lists, the message describes the bad element, as
// with the 2 in ["-l", 2].
TEST_F(BridgeDispatch, ValuesMustFitTheirTypesExactly) {
  struct Case {
    const char* command;
    Json args;
    const char* expected;
  } cases[] = {
      {"spawn_pty", {{"cols", 70000}, {"rows", 24}},
       "invalid args `cols` for command `spawn_pty`: invalid value: integer `70000`, expected u16"},
      {"spawn_pty", {{"cols", -1}, {"rows", 24}},
       "invalid args `cols` for command `spawn_pty`: invalid value: integer `-1`, expected u16"},
      {"spawn_pty", {{"cols", 80.5}, {"rows", 24}},
       "invalid args `cols` for command `spawn_pty`: invalid type: floating point `80.5`, expected u16"},
      {"spawn_pty", {{"cols", "80"}, {"rows", 24}},
       "invalid args `cols` for command `spawn_pty`: invalid type: string \"80\", expected u16"},
      {"read_pty", {{"id", 4294967296}},
       "invalid args `id` for command `read_pty`: invalid value: integer `4294967296`, expected u32"},
      {"read_pty", {{"id", nullptr}}, "invalid args `id` for command `read_pty`: invalid type: null, expected u32"},
      {"write_pty", {{"id", 1}, {"data", 5}},
       "invalid args `data` for command `write_pty`: invalid type: integer `5`, expected a string"},
      {"run_command", {{"program", "ls"}, {"args", "-l"}},
       "invalid args `args` for command `run_command`: invalid type: string \"-l\", expected a sequence"},
      {"run_command", {{"program", "ls"}, {"args", {"-l", 2}}},
       "invalid args `args` for command `run_command`: invalid type: integer `2`, expected a string"},
      {"ask_ta", {{"context", ""}, {"history", {{{"role", "user"}}}}, {"question", "q"}},
       "invalid args `history` for command `ask_ta`: missing field `content`"},
      {"ask_ta", {{"context", ""}, {"history", {"hi"}}, {"question", "q"}},
       "invalid args `history` for command `ask_ta`: invalid type: string \"hi\", expected struct TaHistoryEntry"},
      {"kill_process", {{"pid", true}},
       "invalid args `pid` for command `kill_process`: invalid type: boolean `true`, expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.expected);
}

// Each test starts with an empty PtyMap, so session 7 cannot exist, and getting the command's own
// text proves that decoding succeeded. Had "ID" been matched without regard to case, the message
// could have named session 8.
TEST_F(BridgeDispatch, ExtraMembersAreIgnoredAndCommandErrorsPassThroughUnchanged) {
  EXPECT_EQ(error_of("read_pty", {{"id", 7}}), "PTY session 7 not found");
  EXPECT_EQ(error_of("read_pty", {{"id", 7}, {"extra", {1, 2}}, {"ID", 8}}), "PTY session 7 not found");
}

// Names must match exactly, down to a trailing space, and are echoed as received. The empty name
// therefore gives two spaces in a row: "Command  not found".
TEST_F(BridgeDispatch, UnknownAndCaseDifferentNamesAreNotFound) {
  for (const char* name : {"Read_pty", "READ_PTY", "read_pty ", "nope", ""}) {
    EXPECT_EQ(error_of(name, {{"id", 1}}), "Command " + std::string(name) + " not found");
  }
}

// The arguments lack id, so decoding first would give the missing-key error instead. The keys are
// empty, differ only in the case of the last letter, or add one character to the right key, so
// neither a prefix match nor a case-blind one would pass.
TEST_F(BridgeDispatch, CallsWithAnotherKeyAreRefusedBeforeDecoding) {
  for (const char* key : {"", "0123456789abcdefghiJ", "0123456789abcdefghij0"}) {
    auto answers = call("read_pty", Json::object(), key);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error_text(), refused_key_text());
  }
}

// Key and arguments are both good here, so only the origin can cause the refusal. If the command
// had run, the answer would be that session 1 was not found.
TEST_F(BridgeDispatch, NativeCommandsAnswerOnlyTheAppsOwnOrigin) {
  auto answers = call("read_pty", {{"id", 1}}, kKey, /*app_origin=*/false);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error_text(), "Command read_pty not allowed");
}

// A grant depends on command, window label and origin together: inner_size passes for "main" from
// the app's origin and fails when either one changes. BlockingPlugins knows none of the other
// commands, so "not allowed" rather than "not found" shows that permission is checked before the
// plugin host is asked.
TEST_F(BridgeDispatch, PluginCommandsNeedAGrantForTheWindowAndOrigin) {
  struct Case {
    const char* command;
    bool app_origin;
    const char* label;
    bool allowed;
  } cases[] = {
      {"plugin:window|inner_size", true, "main", true},
      {"plugin:window|inner_size", true, "second", false},
      {"plugin:window|inner_size", false, "main", false},
      {"plugin:fs|read_text_file", true, "main", false},
      {"plugin:fs|write_text_file", true, "main", false},
      {"plugin:shell|execute", true, "main", false},
      {"plugin:shell|open", true, "main", false},
      {"plugin:window|set_size", true, "main", false},
      {"plugin:window|close", true, "main", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto answers = call(c.command, Json::object(), kKey, c.app_origin, c.label);
    ASSERT_EQ(answers.size(), 1u);
    if (c.allowed) {
      EXPECT_TRUE(answers[0].is_ok());
      // The parentheses are needed because braces do not stop the preprocessor from splitting
      // macro arguments at their commas.
      EXPECT_EQ(answers[0].value(), (Json{{"width", 1440}, {"height", 900}}));
    } else {
      EXPECT_EQ(answers[0].error_text(), "Command " + std::string(c.command) + " not allowed");
    }
  }
  // Granted but not implemented by this host: not found rather than a crash.
  auto answers = call("plugin:app|name", Json::object());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error_text(), "Command plugin:app|name not found");
}

TEST_F(BridgeDispatch, WorkerCommandsAnswerLaterOnTheUiThreadExactlyOnce) {
  std::vector<CommandResult> answers;
  // Calls handle() directly because the answer arrives after it returns, so the vector must live
  // on until drain() has run the posted task.
  dispatcher.handle(Call{kKey, "run_command", {{"program", "/bin/echo"}, {"args", {"hi"}}}, "main", true},
                    [&answers](CommandResult r) { answers.push_back(std::move(r)); });
  EXPECT_TRUE(answers.empty());  // not answered inside the call
  // The answer is delivered here, on the test thread, so the vector needs no lock. However fast
  // the worker was, its answer stays queued until this point.
  executor.drain(1);
  ASSERT_EQ(answers.size(), 1u);
}

TEST(BridgeKey, IsTwentyZ85CharactersAndFreshEachTime) {
  const std::byte hello[] = {std::byte{0x86}, std::byte{0x4F}, std::byte{0xD2}, std::byte{0x6F},
                             std::byte{0xB5}, std::byte{0x59}, std::byte{0xF7}, std::byte{0x5B}};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");  // the reference vector
  // Z85 turns every four bytes into five characters, so eight bytes give the ten of "HelloWorld",
  // while three bytes do not fill a group and are rejected.
  EXPECT_FALSE(z85_encode(std::span(hello, 3)).has_value());
  std::set<std::string> keys;
  for (int i = 0; i < 100; ++i) {
    const auto key = generate_bridge_key();
    EXPECT_EQ(key.size(), 20u);
    keys.insert(key);
  }
  // The set drops duplicates, so 100 entries mean that no two keys were equal.
  EXPECT_EQ(keys.size(), 100u);
}
