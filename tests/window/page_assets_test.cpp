/*
 * Checks the table of page files held in the program against the folders they were built from. The
 * steps of serving a page are tested apart: page_request_path turns a request into a path,
 * find_page_asset turns a path into a table entry, and inflate_page_asset gives back that entry's
 * bytes. The folder walk runs on the probe page, and on the real page only where LUMENO_PAGE_DIR
 * is defined.
 */
#include "desktop/window/page_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "desktop/window/page_mime.h"

namespace lumeno::desktop {
// Declared outside the unnamed namespace: inside it the name would have internal linkage and could
// not reach a definition elsewhere.
const EmbeddedPage& test_page();
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Every file of the built folder is in the table under its path, with its exact bytes and the
// type of its extension, and the table holds nothing else.
void expect_serves_every_file(const EmbeddedPage& page, const fs::path& root) {
  // Counted for the size check at the end: once the files found on disk have their own entries,
  // equal numbers leave no room for an extra one.
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string path = "/";  // appended: g++ 12 at -O3 takes "/" + a temporary for an overlapping copy
    path += fs::relative(entry.path(), root).generic_string();
    SCOPED_TRACE(path);
    const PageAsset* asset = find_page_asset(page, path);
    ASSERT_NE(asset, nullptr);
    // A non-null result is not enough, since an unknown path is answered with /index.html; a file
    // left out of the table is caught here.
    ASSERT_EQ(asset->path, path);
    EXPECT_EQ(asset->mime, mime_type_for_path(path));
    auto bytes = inflate_page_asset(*asset);
    ASSERT_TRUE(bytes.ok()) << bytes.error().text();
    EXPECT_EQ(*bytes, file_bytes(entry.path()));
  }
  EXPECT_EQ(page.assets.size(), files);
}

TEST(PageAssetsTest, ServesEveryFileOfTheProbePage) { expect_serves_every_file(test_page(), LUMENO_TEST_PAGE_DIR); }

#ifdef LUMENO_PAGE_DIR
TEST(PageAssetsTest, ServesEveryFileOfTheBuiltPage) { expect_serves_every_file(embedded_page(), LUMENO_PAGE_DIR); }

TEST(PageAssetsTest, BuiltPageScriptsAreJavaScriptModulesAndItsEntryIsHtml) {
  bool any_script = false;
  for (const PageAsset& asset : embedded_page().assets) {
    if (asset.path.ends_with(".js")) {
      any_script = true;
      EXPECT_EQ(asset.mime, "text/javascript") << asset.path;
    }
  }
  // Without this, a page with no scripts at all would pass the loop above unchecked.
  EXPECT_TRUE(any_script);
  ASSERT_NE(find_page_asset(embedded_page(), "/index.html"), nullptr);
  EXPECT_EQ(find_page_asset(embedded_page(), "/index.html")->mime, "text/html");
}
#endif

TEST(PageAssetsTest, TableIsSortedAndCompressed) {
  const EmbeddedPage& page = test_page();
  // Strictly less, so a path that appears twice fails as well as one out of order.
  for (size_t i = 1; i < page.assets.size(); ++i) EXPECT_LT(page.assets[i - 1].path, page.assets[i].path);
  const PageAsset* script = find_page_asset(page, "/assets/probe.js");
  ASSERT_NE(script, nullptr);
  EXPECT_LT(script->compressed.size(), script->size);
}

TEST(PageAssetsTest, UnknownPathsFallBack) {
  struct Case {
    const char* requested;
    const char* served;
  };
  const Case cases[] = {
      {"/about", "/about.html"},             // + ".html"
      {"/guide", "/guide/index.html"},       // + "/index.html"
      {"/guide/", "/guide/index.html"},      // a folder's own index
      {"/", "/index.html"},
      {"/no/such/file.js", "/index.html"},   // everything else: the entry
      {"/assets", "/index.html"},
      {"/ASSETS/probe.js", "/index.html"},   // paths are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    const PageAsset* asset = find_page_asset(test_page(), c.requested);
    ASSERT_NE(asset, nullptr);
    // The entry carries the path of the file served, not the one asked for, which shows which
    // fallback was taken.
    EXPECT_EQ(asset->path, c.served);
  }
}

TEST(PageAssetsTest, RequestPathsAreDecodedAndStripped) {
  EXPECT_EQ(page_request_path("/assets/probe.js?v=1#top"), "/assets/probe.js");
  EXPECT_EQ(page_request_path("/fonts/IBM%20Plex.woff2"), "/fonts/IBM Plex.woff2");
  // An escape needs two hex digits after the percent sign; this one is cut short and stays as it
  // was written.
  EXPECT_EQ(page_request_path("/bad%2"), "/bad%2");
  // An empty path becomes the root, also when it is empty only once the query is cut off, as with
  // "?x".
  EXPECT_EQ(page_request_path(""), "/");
  EXPECT_EQ(page_request_path("?x"), "/");
}

// Five bytes that do not inflate to the stated 100 must give an error, and its text must name the
// asset's path.
TEST(PageAssetsTest, DamagedBytesAreAnErrorNotAPage) {
  static const unsigned char garbage[] = {1, 2, 3, 4, 5};
  PageAsset damaged{"/index.html", garbage, 100, "text/html"};
  auto bytes = inflate_page_asset(damaged);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().text().find("/index.html"), std::string::npos);
}

TEST(PageAssetsTest, TypesByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},          {"/assets/index-CP3VOXRz.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},         {"/assets/index.css", "text/css"},
      {"/fonts/plex.woff2", "font/woff2"},   {"/logo.PNG", "image/png"},
      {"/icon.svg", "image/svg+xml"},        {"/fonts/LICENSE.txt", "text/plain"},
      {"/fonts/LICENSE", "application/octet-stream"}, {"/dir.d/file", "application/octet-stream"},
  };
  // The extension is matched whatever its case, so .PNG is image/png, unlike the paths themselves.
  // A dot counts only in the last part: /dir.d/file has no extension and gets the general binary
  // type.
  for (const Case& c : cases) EXPECT_EQ(mime_type_for_path(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace lumeno::desktop
