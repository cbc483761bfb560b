#include "desktop/platform/curl_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

#include "desktop/platform/absolute_url.h"

extern ElfW(Dyn) _DYNAMIC[];

namespace lumeno::desktop {
namespace {

// The libraries this program names to be loaded with it. It links the command layer as the
// window and the command host do.
std::vector<std::string> libraries_loaded_at_start() {
  const char* names = nullptr;
  for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(entry->d_un.d_ptr);
  }
  std::vector<std::string> needed;
  for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry) {
    if (entry->d_tag == DT_NEEDED && names != nullptr) needed.emplace_back(names + entry->d_un.d_val);
  }
  return needed;
}

bool curl_is_loaded() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);  // the lookup counted as an opening
  return library != nullptr;
}

TEST(CurlLibrary, is_not_loaded_with_the_program) {
  std::vector<std::string> needed = libraries_loaded_at_start();
  ASSERT_FALSE(needed.empty());
  for (const std::string& name : needed) EXPECT_EQ(name.find("libcurl"), std::string::npos) << name;
}

TEST(CurlLibrary, is_opened_by_the_first_url_that_needs_its_parser) {
  auto url = parse_absolute_url("HTTPS://Example.COM:443/a b");
  ASSERT_TRUE(url.ok()) << url.error().text();
  EXPECT_EQ(url->normalized, "https://example.com/a%20b");
  EXPECT_TRUE(curl_is_loaded());
  auto library = curl_library();
  ASSERT_TRUE(library.ok());
  EXPECT_EQ(*library, *curl_library());  // opened once
}

}  // namespace
}  // namespace lumeno::desktop
