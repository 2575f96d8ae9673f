// The web engine's painter: the CPU one on a machine without a GPU render node, unless the
// environment already chose.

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

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

class PaintingModeTest : public testing::Test {
 protected:
  void SetUp() override {
    dri_ = fs::temp_directory_path() / ("qlm-dri-" + std::to_string(::getpid()));
    fs::create_directories(dri_);
    unsetenv(kCpuPainting);
  }
  void TearDown() override {
    fs::remove_all(dri_);
    unsetenv(kCpuPainting);
  }
  void add(const std::string& name) { std::ofstream(dri_ / name).put('\n'); }
  std::string painting() const {
    const char* value = std::getenv(kCpuPainting);
    return value == nullptr ? "(unset)" : value;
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
    fs::remove_all(dri_);
    fs::create_directories(dri_);
    for (const auto& device : c.devices) add(device);
    EXPECT_EQ(has_render_node(dri_.string()), c.expected) << c.devices.size() << " devices";
  }
  EXPECT_FALSE(has_render_node((dri_ / "missing").string()));
}

TEST_F(PaintingModeTest, ChoosesTheCpuPainterOnlyWithoutAGpu) {
  choose_painting_mode(dri_.string());
  EXPECT_EQ(painting(), "1");

  unsetenv(kCpuPainting);
  add("renderD128");
  choose_painting_mode(dri_.string());
  EXPECT_EQ(painting(), "(unset)");
}

TEST_F(PaintingModeTest, KeepsWhatTheEnvironmentChose) {
  setenv(kCpuPainting, "0", 1);
  choose_painting_mode(dri_.string());
  EXPECT_EQ(painting(), "0");
}

}  // namespace
