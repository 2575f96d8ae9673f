#pragma once
// Lets WebKitWebDriver drive the window (the "--automation" switch of the end-to-end tests):
// a session is told the program's name and version and is handed the one web view.

#include <webkit2/webkit2.h>

#include <string>

namespace qlm::shell::gtk {

class Automation {
 public:
  // `view` points at the host's web view, which exists before any session starts.
  void allow(WebKitWebContext* context, std::string name, const std::string& version, WebKitWebView* const* view);

 private:
  static void on_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_create_view(WebKitAutomationSession* session, gpointer data);

  std::string name_;
  int major_ = 0, minor_ = 0, micro_ = 0;
  WebKitWebView* const* view_ = nullptr;
};

}  // namespace qlm::shell::gtk
