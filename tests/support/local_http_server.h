// A small HTTP server on 127.0.0.1 for the network commands' tests, speaking TLS with a given
// identity or plain http without one. It answers each path with a canned reply, one connection
// at a time, and records every request it read. A reply may keep its connection open without
// finishing, which is how tests make a server that times out.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/test_certificates.h"

namespace lumeno::testing {

// A background thread accepts connections on a loopback port and plays back the replies a test
// registered with on(), while the test reads through requests() what the client sent. run() waits
// for a connection or the stop pipe and hands an accepted socket to serve(), which does the TLS
// handshake if there is one, has read_request() parse one request, logs it and sends the reply
// stored for its path. Both threads share routes and log under one mutex. Register a route before
// the client asks for it, or the answer is a 404.
struct ReceivedRequest {
  std::string method;
  std::string target;
  std::string content_type;
  std::string body;
};

struct CannedReply {
  std::string bytes;       // written as they stand
  bool hold_open = false;  // then the connection stays open, silent, until the server stops

  static CannedReply status(int code, std::string_view reason, std::string_view body = {},
                            std::string_view extra_headers = {}) {
    // Content-Length is computed from the body, so "no route" gives 8 and the client knows where
    // the reply ends. Extra headers go in before the blank line, so each must bring its own CRLF.
    std::string bytes = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) + "\r\n";
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
    bytes += extra_headers;
    bytes += "\r\n";
    bytes += body;
    return {std::move(bytes), false};
  }
  static CannedReply json(std::string_view body) {
    return status(200, "OK", body, "Content-Type: application/json\r\n");
  }
  static CannedReply redirect(std::string_view location) {
    return status(302, "Found", {}, "Location: " + std::string(location) + "\r\n");
  }
  // Reads the request and never answers.
  static CannedReply silence() { return {{}, true}; }
  // Sends the status and part of the body, then stalls.
  static CannedReply stalled_body(std::string_view part) {
    // The promised length is 100 more than what is sent: a part of 20 bytes announces 120, so the
    // client waits for the rest while hold_open keeps the socket open.
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(part.size() + 100) +
                "\r\n\r\n" + std::string(part),
            true};
  }
};

// A port on 127.0.0.1 on which nothing listens (bound once, then released).
inline int unused_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class LocalHttpServer {
 public:
  // TLS with `identity`; plain http when there is none.
  explicit LocalHttpServer(std::optional<PemIdentity> identity = std::nullopt) {
    // A client that hangs up must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    if (identity) tls_ = make_context(*identity);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(stop_) != 0) {
      throw std::runtime_error("local server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when tls_ and the descriptors have their final values, as the thread reads
    // them without the lock.
    thread_ = std::thread([this] { run(); });
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;
  ~LocalHttpServer() {
    const char byte = 0;
    // The byte wakes poll() in run() or in a held reply. The descriptors and the TLS context are
    // released only after the join, since the thread uses them until then.
    [[maybe_unused]] ssize_t written = ::write(stop_[1], &byte, 1);
    thread_.join();
    ::close(listen_fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    if (tls_ != nullptr) SSL_CTX_free(tls_);
  }

  void on(const std::string& path, CannedReply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
  }
  int port() const { return port_; }
  std::string url(std::string_view path) const {
    return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static SSL_CTX* make_context(const PemIdentity& identity) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* cert_bio = BIO_new_mem_buf(identity.certificate.data(), static_cast<int>(identity.certificate.size()));
    BIO* key_bio = BIO_new_mem_buf(identity.private_key.data(), static_cast<int>(identity.private_key.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    // The context takes its own references to the certificate and key, so the local ones are freed
    // on success and failure alike.
    const bool ok = ctx != nullptr && cert != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(ctx, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cert_bio);
    BIO_free(key_bio);
    if (!ok) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("local server: unusable TLS identity");
    }
    return ctx;
  }

  void run() {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      serve(fd);
      ::close(fd);
    }
  }

  // One connection: the handshake, one request, the canned reply.
  void serve(int fd) {
    // Five seconds for a blocking read or write: with one thread, a client that connects and sends
    // nothing would otherwise hold up later connections and the destructor's join.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
      ssl = SSL_new(tls_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) <= 0) {
        // OpenSSL's error queue belongs to the thread, which serves later connections too; a
        // leftover entry could be taken for an error of theirs.
        ERR_clear_error();
        SSL_free(ssl);
        return;
      }
    }
    auto receive = [&](char* buffer, int size) -> int {
      return ssl != nullptr ? SSL_read(ssl, buffer, size) : static_cast<int>(::recv(fd, buffer, size, 0));
    };
    auto send_all = [&](std::string_view bytes) {
      while (!bytes.empty()) {
        const int sent = ssl != nullptr ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                                        : static_cast<int>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(sent));
      }
    };

    std::optional<ReceivedRequest> request = read_request(receive);
    if (request) {
      CannedReply reply = CannedReply::status(404, "Not Found", "no route");
      {
        // Logged before the reply goes out, so once the client has its answer the request is in
        // requests(). The reply is copied, which lets the lock go before sending or holding.
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
        // A target of "/items?page=2" looks up "/items"; without a '?' find() gives npos and the
        // whole target is the path.
        const std::string path = request->target.substr(0, request->target.find('?'));
        if (auto route = routes_.find(path); route != routes_.end()) reply = route->second;
      }
      send_all(reply.bytes);
      if (reply.hold_open) {
        // Waits without reading the stop byte, so run() finds it too and ends the thread. Until
        // then no other connection is served.
        pollfd stop{stop_[0], POLLIN, 0};
        while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {
        }
      }
    }
    if (ssl != nullptr) {
      // Sends the TLS closing notice without waiting for the client's. SSL_free() leaves the
      // socket open, as SSL_set_fd() does not hand over ownership; run() closes it.
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ERR_clear_error();
    }
  }

  template <class Receive>
  static std::optional<ReceivedRequest> read_request(Receive& receive) {
    std::string data;
    char buffer[4096];
    size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      const int got = receive(buffer, sizeof buffer);
      if (got <= 0 || data.size() > (1 << 20)) return std::nullopt;
      data.append(buffer, static_cast<size_t>(got));
    }
    ReceivedRequest request;
    const std::string head = data.substr(0, head_end);
    const size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const size_t first = line.find(' ');
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4.
    const size_t second = line.find(' ', first + 1);
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    size_t content_length = 0;
    // This stands on the CRLF in front of the next header, hence the + 2 below. The last header
    // has no CRLF of its own in head, so next becomes npos and ends the loop.
    size_t at = line_end;
    while (at != std::string::npos && at < head.size()) {
      const size_t next = head.find("\r\n", at + 2);
      std::string header = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      const size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = header.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (name == "content-length") content_length = std::stoul(value);
        if (name == "content-type") request.content_type = value;
      }
      at = next;
    }
    // The last read may have brought the start of the body along with the head; the loop fetches
    // only what is still missing. A connection that ends early yields no request, so nothing is
    // logged or answered.
    request.body = data.substr(head_end + 4);
    while (request.body.size() < content_length) {
      const int got = receive(buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      request.body.append(buffer, static_cast<size_t>(got));
    }
    return request;
  }

  SSL_CTX* tls_ = nullptr;
  int listen_fd_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  // Guards routes_ and requests_; mutable so that the const requests() can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, CannedReply> routes_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace lumeno::testing
