#pragma once
// Brings the page back when its web content process ends: the start address is loaded again
// (the student's sign-in is in the web view's stored data, so they return signed in), one line
// goes to standard error, and when the process keeps ending a message in the window takes the
// page's place, with a button to try again. PageRecovery decides which. While the program stops
// (a stop signal, the window closed) an ending is part of the stop and left alone.

#include "shell/gtk/page_loading.h"
#include "shell/page_recovery.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace qlm::shell::gtk {

class CrashRecovery {
 public:
  // `stack` shows `view` as its child "page"; the message is added to it as "stopped". The
  // page loading must outlive the view.
  void attach(GtkStack* stack, WebKitWebView* view, const PageLoading& loading, std::string start_url);
  // The program has begun to stop.
  void stopping() { recovery_.on_stopping(); }

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
  static void on_retry(GtkButton* button, gpointer data);
  GtkWidget* build_message();

  PageRecovery recovery_;
  GtkStack* stack_ = nullptr;
  WebKitWebView* view_ = nullptr;
  const PageLoading* loading_ = nullptr;
  std::string start_url_;
  GtkWidget* retry_button_ = nullptr;
};

}  // namespace qlm::shell::gtk
