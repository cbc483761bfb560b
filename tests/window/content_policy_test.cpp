/*
 * Checks the content security policy sent with the page and the script hashes that go into it.
 * Inline scripts are cut out of the HTML, each text is hashed into a source expression, and those
 * are listed after 'self' in script-src. The last test follows that path for the embedded page and
 * compares the result with the hash stored in the build.
 */
#include "desktop/window/content_policy.h"

#include <gtest/gtest.h>

#include "desktop/window/inline_script_hashes.h"
#include "desktop/window/page_assets.h"

namespace lumeno::desktop {
// Declared outside the unnamed namespace, since inside it the name would mean a different
// function, local to this file.
const EmbeddedPage& test_page();
namespace {

TEST(ContentPolicyTest, HeaderText) {
  const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(content_security_policy(hashes),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; connect-src 'none'; "
            "img-src 'self'; style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(content_security_policy({}),
            "default-src 'self'; script-src 'self'; connect-src 'none'; img-src 'self'; "
            "style-src 'self' 'unsafe-inline'");
}

TEST(ContentPolicyTest, HashesTheInlineScriptsOnly) {
  // Tag names match in any case, a > within a quoted attribute doesn't end the tag, and a script
  // with src is skipped even if it has text. Line breaks are kept because the hash covers the
  // exact text.
  const char* html =
      "<head><script>alert(1)</script>"
      "<SCRIPT type=\"module\" crossorigin src=\"./a.js\"></SCRIPT>"
      "<script data-x='a>b'>x()</script>"
      "<scripts>no</scripts><noscript>n</noscript>"
      "<script src=x.js>ignored()</script>"
      "<script\n>\nmulti\n</script ></head>";
  EXPECT_EQ(inline_scripts(html), (std::vector<std::string>{"alert(1)", "x()", "\nmulti\n"}));
}

TEST(ContentPolicyTest, HashSourceIsBase64Sha256OfTheExactText) {
  // The value a browser reports for <script>alert(1)</script>.
  EXPECT_EQ(sha256_hash_source("alert(1)"), "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  EXPECT_EQ(sha256_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(ContentPolicyTest, BuildCarriesTheHashOfThePagesInlineScript) {
  const EmbeddedPage& page = test_page();
  ASSERT_EQ(page.inline_script_hashes.size(), 1u);
  // The asset is stored compressed, so it is inflated first; the hash is taken over the HTML text
  // itself.
  auto index = inflate_page_asset(*find_page_asset(page, "/index.html"));
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(page.inline_script_hashes[0], inline_script_hash_sources(*index).at(0));
}

}  // namespace
}  // namespace lumeno::desktop
