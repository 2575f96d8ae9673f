#pragma once
// The host end of the bridge: the message handler that the isolated relay script posts calls
// to. Each call is checked for shape, tagged with the calling view's address (app origin or
// not) and handed to the dispatcher; its answer goes back as the message's reply.

#include "bridge/dispatcher.h"
#include "content/navigation_policy.h"

#include <webkit2/webkit2.h>

#include <string>

namespace qlm::shell::gtk {

class BridgeTransport {
 public:
  // Registers the handler on `manager`; throws std::runtime_error when it cannot. `view` points
  // at the host's web view; the dispatcher and the policy must outlive the manager.
  void attach(WebKitUserContentManager* manager, bridge::Dispatcher& dispatcher,
              const content::NavigationPolicy& navigation, std::string window_label, WebKitWebView* const* view);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);

  bridge::Dispatcher* dispatcher_ = nullptr;
  const content::NavigationPolicy* navigation_ = nullptr;
  std::string window_label_;
  WebKitWebView* const* view_ = nullptr;
};

}  // namespace qlm::shell::gtk
