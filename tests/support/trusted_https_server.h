// An HTTPS server on 127.0.0.1 with a certificate from an authority made for the test, and the
// overrides through which a command's client trusts that authority in place of the system's
// store. Requests to 127.0.0.1 bypass any proxy set in the environment.
#pragma once

#include <cstdlib>
#include <fstream>

#include "desktop/platform/https_client.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace lumeno::testing {

class TrustedHttpsServer {
 public:
  TrustedHttpsServer() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    const auto ca_file = dir_.path() / "trusted-ca.pem";
    std::ofstream(ca_file) << authority_.certificate_pem();
    overrides_.trusted_ca_file = ca_file.string();
  }

  LocalHttpServer& server() { return server_; }
  const TestCertificateAuthority& authority() const { return authority_; }
  // Trust in the test authority, with the production time-out.
  const desktop::HttpsTestOverrides& overrides() const { return overrides_; }
  // The same with a short time-out (still roomy for a loaded machine), for servers that stall.
  desktop::HttpsTestOverrides impatient() const {
    desktop::HttpsTestOverrides shorter = overrides_;
    shorter.timeout = std::chrono::milliseconds(3000);
    return shorter;
  }

 private:
  TempDir dir_;
  TestCertificateAuthority authority_{"Lumeno Test CA"};
  LocalHttpServer server_{authority_.issue_for_loopback()};
  desktop::HttpsTestOverrides overrides_;
};

}  // namespace lumeno::testing
