/*
 * Hands tasks to GLib's default main context. A caller that already owns that context may see its
 * task run before post_to_ui returns.
 */
#include "shell/gtk/ui_executor.h"

#include <glib.h>

namespace qlm::shell::gtk {

void UiExecutor::post_to_ui(std::function<void()> task) {
  auto* heap_task = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // One run only; removing the source calls the deleter below.
        return G_SOURCE_REMOVE;
      },
      heap_task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace qlm::shell::gtk
