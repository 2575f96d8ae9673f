/*
 * Keeps a stack of two children, the page and a message with a retry button, and switches between
 * them as the web process ends and comes back. on_terminated asks recovery_ what to do, then does
 * nothing, loads the start page again or shows the message. on_retry takes the way back from the
 * message to the page. Both callbacks get this object as raw signal data, so it has to outlive the
 * view and the button.
 */
#include "shell/gtk/crash_recovery.h"

#include "shell/gtk/stop_signals.h"

#include <cstdio>

namespace qlm::shell::gtk {
namespace {

constexpr const char* kPageChild = "page";
constexpr const char* kStoppedChild = "stopped";

WebProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return WebProcessEnd::OutOfMemory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return WebProcessEnd::Terminated;
    case WEBKIT_WEB_PROCESS_CRASHED:
    // Reasons without a case of their own are reported as a crash.
    default:
      return WebProcessEnd::Crashed;
  }
}

}  // namespace

void CrashRecovery::attach(GtkStack* stack, WebKitWebView* view, const PageLoading& loading, std::string start_url) {
  stack_ = stack;
  view_ = view;
  loading_ = &loading;
  start_url_ = std::move(start_url);
  // The page goes in first, so it is the child the stack shows to begin with.
  gtk_stack_add_named(stack_, GTK_WIDGET(view_), kPageChild);
  gtk_stack_add_named(stack_, build_message(), kStoppedChild);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&CrashRecovery::on_terminated), this);
}

GtkWidget* CrashRecovery::build_message() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);

  GtkWidget* title = gtk_label_new(kStoppedTitle);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(attributes, pango_attr_scale_new(PANGO_SCALE_X_LARGE));
  gtk_label_set_attributes(GTK_LABEL(title), attributes);
  pango_attr_list_unref(attributes);

  GtkWidget* text = gtk_label_new(kStoppedText);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 96);

  retry_button_ = gtk_button_new_with_label(kStoppedReload);
  gtk_widget_set_halign(retry_button_, GTK_ALIGN_CENTER);
  // A widget must be able to be the default before on_terminated can make it so; Enter then
  // presses the button.
  gtk_widget_set_can_default(retry_button_, TRUE);
  g_signal_connect(retry_button_, "clicked", G_CALLBACK(&CrashRecovery::on_retry), this);

  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), retry_button_, FALSE, FALSE, 0);
  return box;
}

void CrashRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<CrashRecovery*>(data);
  // The signal may have reached the web process (same process group) and ended it before the
  // event loop got round to this process's own stop.
  if (stop_signal_received()) self->recovery_.on_stopping();
  const RecoveryStep step = self->recovery_.on_process_ended(PageRecovery::Clock::now());
  // An ending that calls for no step is not logged either.
  if (step == RecoveryStep::Nothing) return;
  std::fprintf(stderr, "%s\n", process_ended_line(end_of(reason), step, self->start_url_).c_str());
  std::fflush(stderr);
  if (step == RecoveryStep::Reload) {
    self->loading_->load_start_page(self->view_);
    return;
  }
  // The stack switches first, so that the button is on show when it takes the focus.
  gtk_stack_set_visible_child_name(self->stack_, kStoppedChild);
  gtk_widget_grab_focus(self->retry_button_);
  gtk_widget_grab_default(self->retry_button_);
}

void CrashRecovery::on_retry(GtkButton*, gpointer data) {
  auto* self = static_cast<CrashRecovery*>(data);
  // recovery_ hears of the retry before the load starts, so a process that ends again during that
  // load is judged with the retry already counted.
  self->recovery_.on_retry();
  gtk_stack_set_visible_child_name(self->stack_, kPageChild);
  self->loading_->load_start_page(self->view_);
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
}

}  // namespace qlm::shell::gtk
