// The web engine's painting: the CPU painter and no compositing on a machine without a GPU render
// node, each unless the environment already chose.

#include "shell/gtk/painting_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qlm::shell::gtk::choose_painting_mode;
using qlm::shell::gtk::has_render_node;

// These names must match what the engine reads from the environment; the tests see only the
// variables, not the painting itself.
constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kNoCompositing = "WEBKIT_DISABLE_COMPOSITING_MODE";

class PaintingModeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's directory.
    dri_ = fs::temp_directory_path() / ("qlm-dri-" + std::to_string(::getpid()));
    fs::create_directories(dri_);
    unset_both();
  }
  void TearDown() override {
    fs::remove_all(dri_);
    unset_both();
  }
  // The environment belongs to the whole process. A value inherited from the shell or left by an
  // earlier test would pass for a choice already made, so both variables are cleared before and
  // after each test.
  static void unset_both() {
    unsetenv(kCpuPainting);
    unsetenv(kNoCompositing);
  }
  // Creates a plain file, not a device node: the name is enough for the search to find it.
  void add(const std::string& name) { std::ofstream(dri_ / name).put('\n'); }
  // The two variables as "painter,compositing".
  static std::string chosen() {
    // A missing variable reads as "(unset)", which keeps it apart from one set to an empty string.
    const auto read = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value == nullptr ? "(unset)" : value);
    };
    return read(kCpuPainting) + "," + read(kNoCompositing);
  }

  fs::path dri_;
};

TEST_F(PaintingModeTest, FindsARenderNodeAmongTheDevices) {
  struct Case {
    std::vector<std::string> devices;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"card0", "by-path"}, false},
      {{"card0", "renderD128"}, true},
  };
  for (const auto& c : cases) {
    // Starts from an empty directory, so that a device of one case can't decide the next.
    fs::remove_all(dri_);
    fs::create_directories(dri_);
    for (const auto& device : c.devices) add(device);
    EXPECT_EQ(has_render_node(dri_.string()), c.expected) << c.devices.size() << " devices";
  }
  // A directory that doesn't exist counts as having no render node; it is not an error.
  EXPECT_FALSE(has_render_node((dri_ / "missing").string()));
}

TEST_F(PaintingModeTest, ChoosesTheCpuPainterAndNoCompositingOnlyWithoutAGpu) {
  choose_painting_mode(dri_.string());
  EXPECT_EQ(chosen(), "1,1");

  // The first call left both variables at 1. Without clearing them, the second call would keep
  // those values as an earlier choice and the check below would fail.
  unset_both();
  add("renderD128");
  choose_painting_mode(dri_.string());
  EXPECT_EQ(chosen(), "(unset),(unset)");
}

// The directory stays empty here, so there is no render node and an unset variable becomes 1. Each
// variable is decided alone: a painter preset to 0 with compositing unset gives "0,1".
TEST_F(PaintingModeTest, KeepsWhatTheEnvironmentChose) {
  struct Case {
    const char* painter;      // set beforehand, or null
    const char* compositing;  // set beforehand, or null
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"0", nullptr, "0,1"},
      {nullptr, "0", "1,0"},
      {"0", "0", "0,0"},
  };
  for (const auto& c : cases) {
    unset_both();
    // Null stands for "leave unset"; setenv must not be given a null value.
    if (c.painter != nullptr) setenv(kCpuPainting, c.painter, 1);
    if (c.compositing != nullptr) setenv(kNoCompositing, c.compositing, 1);
    choose_painting_mode(dri_.string());
    EXPECT_EQ(chosen(), c.expected);
  }
}

}  // namespace
