#include "shell/gtk/painting_mode.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qlm::shell::gtk {

namespace {
constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
}

bool has_render_node(const std::string& dri_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri_dir, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

void choose_painting_mode(const std::string& dri_dir) {
  if (std::getenv(kCpuPainting) != nullptr || has_render_node(dri_dir)) return;
  setenv(kCpuPainting, "1", 0);
}

}  // namespace qlm::shell::gtk
