/*
 * Loads libcurl at run time, fills a table with its functions and initialises it, once per
 * process. The outcome, table or error text, is kept and handed to every caller, so a failure
 * lasts as long as a success: later calls repeat the message without a new attempt.
 */
#include "desktop/platform/curl_library.h"

#include <dlfcn.h>

#include <string>
#include <variant>

namespace lumeno::desktop {
namespace {

// The name libcurl's runtime package installs; its interface number has been 4 since 2006.
constexpr const char* kLibraryName = "libcurl.so.4";

template <class Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::variant<CurlLibrary, std::string> open_library() {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    return std::string("libcurl could not be loaded: ") + (why != nullptr ? why : kLibraryName);
  }
  CurlLibrary curl;
  decltype(&::curl_global_init) global_init = nullptr;
  // The chain stops at the first missing name and leaves the later pointers null, so a partly
  // filled table must not be returned.
  const bool complete = bind(library, "curl_global_init", global_init) &&
                        bind(library, "curl_easy_init", curl.easy_init) &&
                        bind(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                        bind(library, "curl_easy_setopt", curl.easy_setopt) &&
                        bind(library, "curl_easy_perform", curl.easy_perform) &&
                        bind(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                        bind(library, "curl_easy_strerror", curl.easy_strerror) &&
                        bind(library, "curl_slist_append", curl.slist_append) &&
                        bind(library, "curl_slist_free_all", curl.slist_free_all) &&
                        bind(library, "curl_url", curl.url) && bind(library, "curl_url_cleanup", curl.url_cleanup) &&
                        bind(library, "curl_url_set", curl.url_set) && bind(library, "curl_url_get", curl.url_get) &&
                        bind(library, "curl_url_strerror", curl.url_strerror) &&
                        bind(library, "curl_free", curl.free);
  // Kept open on every path: a half-bound library is never retried, and its functions stay valid.
  if (!complete) return std::string(kLibraryName) + " lacks a function this program needs";
  // This follows the completeness check because both global_init and easy_strerror must be bound
  // before they are called.
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return std::string("libcurl could not be initialised: ") + curl.easy_strerror(code);
  }
  return curl;
}

}  // namespace

core::Result<const CurlLibrary*> curl_library() {
  // C++ runs a local static's initialiser once and makes concurrent first callers wait, so no
  // thread sees a half-filled table.
  static const std::variant<CurlLibrary, std::string> opened = open_library();
  if (const auto* why = std::get_if<std::string>(&opened)) return core::plain(*why);
  // Points into the static, so callers must not free it.
  return &std::get<CurlLibrary>(opened);
}

}  // namespace lumeno::desktop
