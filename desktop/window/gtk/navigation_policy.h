// Keeps the web view on the app's own page: navigation to any other URI is refused, new
// windows are refused, and a refused link to an http(s) URL goes to the default browser.
#pragma once

#include <webkit2/webkit2.h>

namespace lumeno::desktop {

void refuse_foreign_navigation(WebKitWebView* view);

}  // namespace lumeno::desktop
