#include "shell/gtk/inspector.h"

namespace qlm::shell::gtk {

void show_inspector(WebKitWebView* view) { webkit_web_inspector_show(webkit_web_view_get_inspector(view)); }

void toggle_inspector(WebKitWebView* view) {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  // The inspector has a web view of its own only while it is open.
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
}

bool handle_inspector_key(WebKitWebView* view, const GdkEventKey* key) {
  // The mask drops the lock keys, so F12 with Num Lock on still counts as having no modifiers.
  const auto modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  const bool f12 = key->keyval == GDK_KEY_F12 && modifiers == 0;
  const bool ctrl_shift_i =
      (key->keyval == GDK_KEY_I || key->keyval == GDK_KEY_i) && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if (f12) {
    show_inspector(view);
    return true;
  }
  if (ctrl_shift_i) {
    toggle_inspector(view);
    return true;
  }
  return false;
}

}  // namespace qlm::shell::gtk
