/*
 * Checks how addresses are sorted: which belong to the app's own page, which asset path they name,
 * and which links may be passed to the browser. The yes-or-no answers are listed in tables, and a
 * failing row prints its address.
 */
#include "desktop/window/app_origin.h"

#include <gtest/gtest.h>

namespace lumeno::desktop {
namespace {

TEST(AppOriginTest, OnlyTheAppsOwnOriginIsOurs) {
  struct Case {
    const char* uri;
    bool ours;
  };
  const Case cases[] = {
      {"lumeno://app/index.html", true},
      {"lumeno://app/", true},
      {"lumeno://app", true},
      {"lumeno://app/assets/index-CP3VOXRz.js?v=1", true},
      {"lumeno://app?x=1", true},
      {"lumeno://app#top", true},
      {"lumeno://apple/index.html", false},
      {"lumeno://app.evil.example/", false},
      {"lumeno://app@evil.example/", false},
      {"lumeno://app:8080/", false},
      {"lumeno://evil/app/", false},
      {"LUMENO://APP/", false},
      {"https://app/index.html", false},
      {"http://localhost/index.html", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"data:text/html,<script>1</script>", false},
      {"lumeno:app/index.html", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.ours) << c.uri;
  EXPECT_TRUE(is_app_uri(app_entry_uri()));
  EXPECT_EQ(app_entry_uri(), "lumeno://app/index.html");
}

TEST(AppOriginTest, PathOfAnAppUri) {
  EXPECT_EQ(app_uri_path("lumeno://app/assets/x.js?v=1#a"), "/assets/x.js");
  // Without a slash after the host the path is empty, not "/".
  EXPECT_EQ(app_uri_path("lumeno://app"), "");
}

TEST(AppOriginTest, OnlyWebLinksGoToTheBrowser) {
  struct Case {
    const char* uri;
    bool opened;
  };
  const Case cases[] = {
      {"https://lumeno.app/download", true}, {"HTTP://example.com/", true},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"smb://host/share", false},           {"lumeno://app/index.html", false},
      {"mailto:me@example.com", false},      {"httpx://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_browser_uri(c.uri), c.opened) << c.uri;
}

}  // namespace
}  // namespace lumeno::desktop
