#include "desktop/platform/https_client.h"

#include <string_view>
#include <utility>

#include "desktop/platform/curl_library.h"

namespace lumeno::desktop {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The number after the protocol in a status line ("HTTP/1.1 404 Not Found", "HTTP/2 200").
long status_of_line(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  long status = 0;
  for (size_t i = space + 1; i < line.size() && i <= space + 3 && line[i] >= '0' && line[i] <= '9'; ++i) {
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

enum class BodyPolicy { ReadOnSuccess, Skip };

// What one transfer has seen. libcurl hands over the headers of every response on the way,
// interim (1xx) answers and followed redirects included; only the last, final response counts
// as an answer. A transfer that fails before the final response's headers are complete has
// no response at all, which is how a refused redirect is reported.
struct Transfer {
  BodyPolicy policy = BodyPolicy::ReadOnSuccess;
  long block_status = 0;
  bool block_has_location = false;
  std::optional<long> final_status;
  bool body_wanted = false;
  std::string body;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    transfer.block_status = status_of_line(line);
    transfer.block_has_location = false;
  } else if (line == "\r\n" || line == "\n") {
    const long status = transfer.block_status;
    const bool interim = status >= 100 && status < 200;
    const bool followed_redirect = status >= 300 && status < 400 && transfer.block_has_location;
    if (!interim && !followed_redirect) {
      transfer.final_status = status;
      transfer.body_wanted = transfer.policy == BodyPolicy::ReadOnSuccess && status >= 200 && status < 300;
      // Returning short stops the transfer: the status was all that was wanted.
      if (!transfer.body_wanted) return 0;
    }
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer.block_has_location = true;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Before the final headers this is the body of a redirect, which nobody reads.
  if (transfer.final_status && transfer.body_wanted) transfer.body.append(data, length);
  return length;
}

// Options set one after another; the first refusal is kept and the rest are skipped, so a
// request never goes out with an option (its URL above all) left as an earlier request set it.
class OptionSetter {
 public:
  OptionSetter(const CurlLibrary& library, CURL* curl) : library_(library), curl_(curl) {}
  template <class Value>
  OptionSetter& operator()(CURLoption option, Value value) {
    if (code_ == CURLE_OK) code_ = library_.easy_setopt(curl_, option, value);
    return *this;
  }
  bool ok() const { return code_ == CURLE_OK; }
  CURLcode code() const { return code_; }

 private:
  const CurlLibrary& library_;
  CURL* curl_;
  CURLcode code_ = CURLE_OK;
};

struct HeaderListFree {
  const CurlLibrary* library;
  void operator()(curl_slist* list) const { library->slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

}  // namespace

struct HttpsClient::Handle {
  const CurlLibrary& library;
  CURL* curl = nullptr;
  explicit Handle(const CurlLibrary& opened) : library(opened) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (curl != nullptr) library.easy_cleanup(curl);
  }
};

HttpsClientOptions apply_overrides(std::chrono::milliseconds timeout, const HttpsTestOverrides& overrides) {
  HttpsClientOptions options;
  options.timeout = overrides.timeout.value_or(timeout);
  options.trusted_ca_file = overrides.trusted_ca_file;
  return options;
}

HttpsClient::HttpsClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpsClient::HttpsClient(HttpsClient&&) noexcept = default;
HttpsClient& HttpsClient::operator=(HttpsClient&&) noexcept = default;
HttpsClient::~HttpsClient() = default;

core::Result<HttpsClient> HttpsClient::create(const HttpsClientOptions& options) {
  const CurlLibrary& library = *TRY(curl_library());
  auto handle = std::make_unique<Handle>(library);
  handle->curl = library.easy_init();
  if (handle->curl == nullptr) return core::plain(library.easy_strerror(CURLE_FAILED_INIT));
  CURL* curl = handle->curl;

  OptionSetter set(library, curl);
  set(CURLOPT_NOSIGNAL, 1L);  // runs on worker threads
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // A proxy's answer to CONNECT must not pass for the server's answer.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!options.trusted_ca_file.empty()) {
    set(CURLOPT_CAINFO, options.trusted_ca_file.c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  if (!set.ok()) return core::plain(library.easy_strerror(set.code()));
  return HttpsClient(std::move(handle));
}

namespace {

std::optional<HttpsResponse> perform(const CurlLibrary& library, CURL* curl, OptionSetter& set, Transfer& transfer) {
  set(CURLOPT_HEADERDATA, &transfer)(CURLOPT_WRITEDATA, &transfer);
  if (!set.ok()) return std::nullopt;
  const CURLcode code = library.easy_perform(curl);
  HttpsResponse response;
  if (code == CURLE_OK) {
    if (library.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status) != CURLE_OK) return std::nullopt;
    response.body_complete = transfer.final_status.has_value() && transfer.body_wanted;
  } else if (transfer.final_status) {
    response.status = *transfer.final_status;
  } else {
    return std::nullopt;
  }
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace

std::optional<HttpsResponse> HttpsClient::get(const std::string& url) {
  CURL* curl = handle_->curl;
  OptionSetter set(handle_->library, curl);
  set(CURLOPT_URL, url.c_str())(CURLOPT_HTTPGET, 1L);
  Transfer transfer;
  transfer.policy = BodyPolicy::ReadOnSuccess;
  return perform(handle_->library, curl, set, transfer);
}

std::optional<HttpsResponse> HttpsClient::post_json(const std::string& url, const std::string& json_body) {
  const CurlLibrary& library = handle_->library;
  CURL* curl = handle_->curl;
  HeaderList headers(library.slist_append(nullptr, "Content-Type: application/json"), {&library});
  if (!headers) return std::nullopt;
  OptionSetter set(library, curl);
  set(CURLOPT_URL, url.c_str())(CURLOPT_POST, 1L)(
      CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body.size()))(CURLOPT_POSTFIELDS, json_body.data())(
      CURLOPT_HTTPHEADER, headers.get());
  Transfer transfer;
  transfer.policy = BodyPolicy::Skip;
  std::optional<HttpsResponse> response = perform(library, curl, set, transfer);
  // The list is freed on return; the handle must not keep pointing at it. Clearing an option
  // cannot fail.
  library.easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  return response;
}

}  // namespace lumeno::desktop
