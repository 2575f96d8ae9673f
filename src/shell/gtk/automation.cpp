/*
 * Allows automation on a web context and answers its sessions through two chained signals: the
 * start of a session sets the program's name and version and connects the request for a view. The
 * object itself is the signals' data, so it must stay at its address while they can fire.
 */
#include "shell/gtk/automation.h"

#include <cstdio>

namespace qlm::shell::gtk {

void Automation::allow(WebKitWebContext* context, std::string name, const std::string& version,
                       WebKitWebView* const* view) {
  name_ = std::move(name);
  // Parts that are missing keep their earlier value: `2.5` on a new object gives 2, 5 and 0.
  std::sscanf(version.c_str(), "%d.%d.%d", &major_, &minor_, &micro_);
  view_ = view;
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(&Automation::on_started), this);
}

void Automation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* self = static_cast<Automation*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->name_.c_str());
  webkit_application_info_set_version(info, self->major_, self->minor_, self->micro_);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Automation::on_create_view), data);
}

WebKitWebView* Automation::on_create_view(WebKitAutomationSession*, gpointer data) {
  // The pointer is followed only now, so the view may be created after `allow`.
  return *static_cast<Automation*>(data)->view_;
}

}  // namespace qlm::shell::gtk
