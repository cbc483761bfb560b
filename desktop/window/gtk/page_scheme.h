// Serves the embedded page under the app's custom scheme: registered as secure (so the page is
// a secure context) and CORS-enabled (so Vite's crossorigin module scripts load), each file
// inflated here, since the web view does not decode Content-Encoding on this scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "desktop/window/app_context.h"

namespace lumeno::desktop {

// `context` must outlive the web context.
void serve_page_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace lumeno::desktop
