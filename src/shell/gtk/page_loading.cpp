/*
 * Hooks two signals of the web view. Before a navigation, on_decide_policy asks the navigation
 * policy for a verdict and either lets WebKit go on, drops the request, or drops it and opens the
 * address outside. After a commit, on_load_changed notifies the owner and returns a foreign main
 * frame to the start page. attach must come first, since it supplies the policy and start address
 * that the rest relies on.
 */
#include "shell/gtk/page_loading.h"

#include "shell/gtk/external_opener.h"

namespace qlm::shell::gtk {

void PageLoading::attach(WebKitWebView* view, const content::NavigationPolicy& navigation, std::string start_url,
                         std::function<void()> on_new_document) {
  navigation_ = &navigation;
  start_url_ = std::move(start_url);
  on_new_document_ = std::move(on_new_document);
  // The handlers receive `this` as a bare pointer, so this object must stay at its address for as
  // long as the view can emit signals.
  g_signal_connect(view, "decide-policy", G_CALLBACK(&PageLoading::on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&PageLoading::on_load_changed), this);
}

void PageLoading::load_start_page(WebKitWebView* view) const { webkit_web_view_load_uri(view, start_url_.c_str()); }

gboolean PageLoading::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer data) {
  const auto* self = static_cast<PageLoading*>(data);
  // FALSE leaves other decisions, such as those about responses, to WebKit's default handling. The
  // cast below is valid only for the two types let through.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* frame = webkit_navigation_action_get_frame_name(action);
  const auto verdict = self->navigation_->decide(
      {uri ? uri : "", frame ? frame : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION});
  if (verdict == content::NavigationVerdict::Allow) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (verdict == content::NavigationVerdict::OpenExternally) open_externally(uri);
  return TRUE;
}

// A committed load is a new document in the main frame (same-document navigations of the
// client's router never get here). Second line of defence: whatever got past the policy, the
// main frame comes back home.
void PageLoading::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  const auto* self = static_cast<PageLoading*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Runs before the address check, so the owner also hears of a foreign document that is about to
  // be replaced.
  if (self->on_new_document_) self->on_new_document_();
  const char* uri = webkit_web_view_get_uri(view);
  // start_url_ must itself satisfy is_app_uri; otherwise its own commit would trigger this load
  // again, without end.
  if (uri != nullptr && !self->navigation_->is_app_uri(uri)) self->load_start_page(view);
}

}  // namespace qlm::shell::gtk
