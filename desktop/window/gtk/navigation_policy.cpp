/*
 * Takes over the web view's "decide-policy" signal, so one handler settles page navigations and
 * new-window requests before WebKit acts on them. Responses are left to WebKit.
 */
#include "desktop/window/gtk/navigation_policy.h"

#include <iostream>
#include <string>

#include "desktop/platform/default_browser.h"
#include "desktop/window/app_origin.h"

namespace lumeno::desktop {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE lets WebKit's default handling decide. The cast below needs this early return: a
  // response decision is not a navigation decision.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = requested != nullptr ? requested : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A new-window request ends here even for an app URI, since the test above accepts navigation
  // actions alone.
  webkit_policy_decision_ignore(decision);
  // A script's redirect to a web address is dropped without opening the browser.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      is_browser_uri(uri)) {
    if (auto opened = open_in_default_browser(uri); !opened.ok()) {
      std::cerr << "failed to open link in the default browser: " << opened.error().text() << "\n";
    }
  }
  return TRUE;
}

}  // namespace

void refuse_foreign_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace lumeno::desktop
