#pragma once
// A new empty folder under the system's temporary folder for one test, removed with all it holds
// when the test is done. Its path is written as the system reports a current folder (links
// resolved), so a shell's answer can be compared with it.

#include "support/test_platform.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace qlm::test {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::filesystem::path path;
    do {
      path = base / ("qlm-test-" + std::to_string(own_process_id()) + "-" + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path));
    path_ = std::filesystem::canonical(path).string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qlm::test
