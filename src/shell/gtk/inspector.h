#pragma once
// The web view's developer tools: F12 opens them, Ctrl+Shift+I and the page's
// `plugin:webview|internal_toggle_devtools` toggle them.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qlm::shell::gtk {

void show_inspector(WebKitWebView* view);
void toggle_inspector(WebKitWebView* view);

// Acts on F12 and Ctrl+Shift+I; true when the key was one of them.
bool handle_inspector_key(WebKitWebView* view, const GdkEventKey* key);

}  // namespace qlm::shell::gtk
