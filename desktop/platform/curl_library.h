// libcurl, opened the first time a network command needs it rather than with the program: with
// the TLS and protocol libraries it brings, it cost the window ~0.9 MB of memory of its own
// (their relocated data) and loading time at every start, for commands most sessions never run.
#pragma once

#include <curl/curl.h>

#include "core/result.h"

namespace lumeno::desktop {

// The functions the platform layer calls, named as libcurl names them without "curl_".
struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_strerror) url_strerror = nullptr;
  decltype(&::curl_free) free = nullptr;
};

// The library, opened and globally initialised on the first call (from any thread) and kept for
// the program's life; an error saying why when it cannot be opened or lacks a function.
core::Result<const CurlLibrary*> curl_library();

}  // namespace lumeno::desktop
