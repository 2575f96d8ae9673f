#pragma once
// A fixture over real terminal sessions driven through the commands, shared by pty_test.cpp
// (every platform) and pty_posix_test.cpp: sessions opened on the test shell and killed at the
// end, typing, and reading until some text or the shell's end. Expected output is awaited by
// polling read_pty against a deadline; a marker a command prints never appears in its own typed
// (echoed) line.

#include "commands/pty/pty_commands.h"
#include "commands/pty/pty_map.h"
#include "support/eventually.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qlm::test {

// One read_pty's answer, taken apart.
struct PtyRead {
  bool ok = false;
  std::string error;
  std::string output;
  bool running = true;
  Json status;
  uint64_t discards = 0;
};

inline PtyRead read_pty_once(pty::PtyMap& map, uint32_t id) {
  const CommandResult r = pty::read_pty(map, id);
  PtyRead read;
  read.ok = r.is_ok();
  if (!read.ok) {
    read.error = r.error_text();
    return read;
  }
  read.output = r.value().at("output").get<std::string>();
  read.running = r.value().at("running").get<bool>();
  read.status = r.value().at("statusMessage");
  read.discards = r.value().at("discards").get<uint64_t>();
  return read;
}

class PtySessionTest : public ::testing::Test {
 protected:
  void SetUp() override { set_env(test_shell().variable, test_shell().program); }

  void TearDown() override {
    for (uint32_t id : spawned_) pty::kill_pty(map_, id);
  }

  uint32_t spawn(uint16_t cols = 80, uint16_t rows = 24) {
    const CommandResult r = pty::spawn_pty(map_, cols, rows);
    EXPECT_TRUE(r.is_ok()) << r.error_text();
    if (!r.is_ok()) return 0;
    const auto id = r.value().get<uint32_t>();
    spawned_.push_back(id);
    return id;
  }

  void write(uint32_t id, const std::string& data) {
    const CommandResult r = pty::write_pty(map_, id, data);
    ASSERT_TRUE(r.is_ok()) << r.error_text();
  }

  // Types one command line of the test shell.
  void type(uint32_t id, const std::string& line) { write(id, line + test_shell().enter); }

  // Reads (accumulating into seen_[id]) until `needle` appears after `from`; answers the
  // position just past it.
  size_t read_until(uint32_t id, const std::string& needle, size_t from = 0) {
    std::string& seen = seen_[id];
    size_t at = std::string::npos;
    const bool found = eventually([&] {
      const PtyRead r = read_pty_once(map_, id);
      EXPECT_TRUE(r.ok) << r.error;
      seen += r.output;
      at = seen.find(needle, from);
      return at != std::string::npos || !r.ok;
    });
    EXPECT_TRUE(found && at != std::string::npos) << "no '" << needle << "' in: " << seen.substr(from);
    return at == std::string::npos ? seen.size() : at + needle.size();
  }

  // Sets a known prompt and waits until the shell sits at it.
  size_t ready(uint32_t id) {
    type(id, test_shell().prompt);
    type(id, test_shell().print("READY_42"));
    const size_t after = read_until(id, "READY_42");
    return read_until(id, "qlm>", after);  // a console may draw the trailing blank as a cursor move
  }

  // Reads until the shell is found ended; answers that read.
  PtyRead read_until_ended(uint32_t id) {
    PtyRead last;
    const bool ended = eventually([&] {
      last = read_pty_once(map_, id);
      EXPECT_TRUE(last.ok) << last.error;
      seen_[id] += last.output;
      return !last.running || !last.ok;
    });
    EXPECT_TRUE(ended);
    return last;
  }

  // The shell's process id, as the session holds it.
  uint32_t shell_pid(uint32_t id) {
    std::lock_guard lock(map_.mutex);
    return *map_.sessions.at(id).child->pid();
  }

  pty::PtyMap map_;
  std::vector<uint32_t> spawned_;
  std::unordered_map<uint32_t, std::string> seen_;
};

}  // namespace qlm::test
