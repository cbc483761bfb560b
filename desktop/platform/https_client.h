// The one HTTP client of the network commands: HTTPS only, for the request and for every
// redirect it follows (so a tampered answer cannot move the request to plain http), certificates
// checked against the system's store, one time-out for the whole request, the system's proxy
// settings (the usual proxy environment variables), up to 10 redirects. libcurl does the work;
// nothing of it shows here. One client serves one request and is then dropped.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace lumeno::desktop {

struct HttpsClientOptions {
  std::chrono::milliseconds timeout{0};  // for the whole request, redirects included
  // Tests trust their own certificate authority in place of the system store; production
  // leaves this empty.
  std::string trusted_ca_file;
};

// What the tests change about the commands' clients: the certificate authority they trust and
// a shorter time-out. Production passes none.
struct HttpsTestOverrides {
  std::string trusted_ca_file;
  std::optional<std::chrono::milliseconds> timeout;
};

HttpsClientOptions apply_overrides(std::chrono::milliseconds timeout, const HttpsTestOverrides& overrides);

struct HttpsResponse {
  long status = 0;
  std::string body;
  // False when the body was not read, or the transfer broke off after the status arrived.
  bool body_complete = false;
};

class HttpsClient {
 public:
  // Fails with the client library's error text.
  static core::Result<HttpsClient> create(const HttpsClientOptions& options);

  HttpsClient(HttpsClient&&) noexcept;
  HttpsClient& operator=(HttpsClient&&) noexcept;
  ~HttpsClient();

  // nullopt when no response arrived: no connection, a failed TLS handshake, a time-out before
  // the status, or a redirect that could not be followed (to plain http among others). The body
  // is read only for a status from 200 to 299.
  std::optional<HttpsResponse> get(const std::string& url);
  // Posts `json_body` as application/json and answers the status; the body is not read.
  std::optional<HttpsResponse> post_json(const std::string& url, const std::string& json_body);

 private:
  struct Handle;
  explicit HttpsClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace lumeno::desktop
