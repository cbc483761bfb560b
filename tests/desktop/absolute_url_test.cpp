/*
 * Runs two tables of URL texts through parse_absolute_url: one of texts it must accept, one of
 * texts it must refuse. Accepted rows check the scheme and the normal form, refused rows the exact
 * error text. Rows don't depend on one another, so their order carries no meaning, but a failed
 * ASSERT ends its test and leaves the later rows untried.
 */
#include "desktop/platform/absolute_url.h"

#include <gtest/gtest.h>

namespace lumeno::desktop {
namespace {

TEST(ParseAbsoluteUrl, GivesTheNormalForm) {
  struct Case {
    const char* label;
    std::string text;
    const char* scheme;
    const char* normalized;
  };
  const Case cases[] = {
      {"already normal", "https://example.com/a/b?c=d#e", "https", "https://example.com/a/b?c=d#e"},
      {"scheme and host lower-cased, path kept", "HTTPS://Example.COM/Setup.EXE", "https",
       "https://example.com/Setup.EXE"},
      {"empty path becomes /", "https://example.com", "https", "https://example.com/"},
      {"default https port dropped", "https://example.com:443/x", "https", "https://example.com/x"},
      {"default http port dropped", "http://example.com:80", "http", "http://example.com/"},
      {"other port kept", "https://example.com:8443/x", "https", "https://example.com:8443/x"},
      {"ip address", "https://127.0.0.1:9/latest.json", "https", "https://127.0.0.1:9/latest.json"},
      {"blanks and controls around stripped", std::string(" \t\x01https://example.com/x\r\n \x1f", 28), "https",
       "https://example.com/x"},
      {"shell characters kept as they are", "https://example.com/a'b\"c$(x)`id`;&|", "https",
       "https://example.com/a'b\"c$(x)`id`;&|"},
      {"other schemes parse", "ftp://example.com/file", "ftp", "ftp://example.com/file"},
      {"file URL", "file:///etc/passwd", "file", "file:///etc/passwd"},
      // As the URL standard reads them.
      {"non-special scheme without slashes", "mailto:a@b.c", "mailto", "mailto:a@b.c"},
      {"script scheme, upper case", "JavaScript:void(0)", "javascript", "javascript:void(0)"},
      {"blank in the path encoded", "https://example.com/my file", "https", "https://example.com/my%20file"},
      {"blank in the query encoded", "https://example.com/a?q=a b", "https", "https://example.com/a?q=a%20b"},
      {"tab and line feed removed", "https://exa\tmple.com/a\nb", "https", "https://example.com/ab"},
      {"backslashes read as slashes", "https:\\\\example.com\\path\\x", "https", "https://example.com/path/x"},
      {"backslash in the query kept", "https://example.com/p?a\\b", "https", "https://example.com/p?a\\b"},
      {"missing slashes after a special scheme", "https:example.com/x", "https", "https://example.com/x"},
      {"three slashes", "http:///example.com", "http", "http://example.com/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto url = parse_absolute_url(c.text);
    // This has to be an ASSERT, because the checks below dereference the result. The error in the
    // message is read only when the check fails, that is, when there is one.
    ASSERT_TRUE(url.ok()) << url.error().text();
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->normalized, c.normalized);
  }
}

TEST(ParseAbsoluteUrl, RefusesWhatIsNoAbsoluteUrlWithTheParsersDescription) {
  struct Case {
    const char* label;
    // Holds its length, since one row contains a NUL. That row passes 41 explicitly: 22 bytes
    // before the NUL, the NUL itself and 18 after it. Change the text and the count must follow.
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "Bad scheme"},
      {"only blanks", "  \t ", "Bad scheme"},
      {"relative", "example.com/latest.json", "Bad scheme"},
      {"scheme-relative", "//example.com/x", "Bad scheme"},
      {"no host", "https://", "No host part in the URL"},
      {"port out of range", "https://example.com:99999/",
       "Port number was not a decimal number between 0 and 65535"},
      {"blank in the host", "https://exa mple.com/", "Bad hostname"},
      // The parser reads a C string; a NUL must not cut the URL short and pass.
      {"embedded NUL", std::string("https://example.com/ok\0https://evil.test/", 41),
       "Malformed input to a URL function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto url = parse_absolute_url(c.text);
    ASSERT_FALSE(url.ok()) << url->normalized;
    // Compares the full wording, so a parser that phrases its errors differently fails here even
    // if it refuses the same texts.
    EXPECT_EQ(url.error().text(), c.error);
  }
}

}  // namespace
}  // namespace lumeno::desktop
