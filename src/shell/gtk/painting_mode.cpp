/*
 * Looks for a GPU render node and, when there is none, sets two WebKit environment variables that
 * the engine reads later.
 */
#include "shell/gtk/painting_mode.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qlm::shell::gtk {

namespace {
constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kNoCompositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
}

bool has_render_node(const std::string& dri_dir) {
  std::error_code error;
  // A missing or unreadable directory sets `error`, which ends the loop and counts as no render
  // node. "renderD128" matches, "card0" does not.
  for (std::filesystem::directory_iterator entry(dri_dir, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

void choose_painting_mode(const std::string& dri_dir) {
  if (has_render_node(dri_dir)) return;
  // The last argument 0 keeps a value the environment already holds.
  setenv(kCpuPainting, "1", 0);
  setenv(kNoCompositing, "1", 0);
}

}  // namespace qlm::shell::gtk
