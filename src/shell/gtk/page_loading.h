#pragma once
// Keeps the web view on the app's own pages: every navigation is decided by the navigation
// policy (external addresses go to the desktop's handler), and a main frame that still ends up
// elsewhere is sent back to the start page. Tells its owner when a new document replaces the
// previous one.

#include "content/navigation_policy.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace qlm::shell::gtk {

class PageLoading {
 public:
  // The policy must outlive the view. `on_new_document` runs when the main frame commits a
  // document (may be empty).
  void attach(WebKitWebView* view, const content::NavigationPolicy& navigation, std::string start_url,
              std::function<void()> on_new_document);
  void load_start_page(WebKitWebView* view) const;

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

  const content::NavigationPolicy* navigation_ = nullptr;
  std::string start_url_;
  std::function<void()> on_new_document_;
};

}  // namespace qlm::shell::gtk
