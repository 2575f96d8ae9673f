/*
 * Launches the desktop's default handler through GIO, but only for addresses that
 * is_external_scheme accepts; a null or refused address is dropped without a log line.
 */
#include "shell/gtk/external_opener.h"

#include "content/navigation_policy.h"

#include <gio/gio.h>

namespace qlm::shell::gtk {

void open_externally(const char* uri) {
  if (uri == nullptr || !content::is_external_scheme(uri)) return;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    g_warning("Could not open %s: %s", uri, error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

}  // namespace qlm::shell::gtk
