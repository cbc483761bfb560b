// Certificate authorities made at test time: each holds a fresh key and a self-signed CA
// certificate, and issues server certificates for 127.0.0.1. A test trusts its authority
// through the client's test-only option; nothing is installed anywhere.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace lumeno::testing {

// Generates throwaway X.509 certificates with OpenSSL and hands them out as PEM text. The
// authority's constructor makes a key and signs its own certificate with it; issue_for_loopback()
// makes a second key and has new_certificate() certify it with the authority's key. A client is
// given certificate_pem() to trust, a server the PemIdentity to present. A failed OpenSSL step
// throws through require(), and the owning pointers then free what they hold.
struct PemIdentity {
  std::string certificate;
  std::string private_key;
};

namespace certificates_detail {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

inline void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

inline Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

inline void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(ext != nullptr, "extension");
  require(X509_add_ext(cert, ext, -1) == 1, "add extension");
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`, signed by `issuer_key`; self-signed when
// `issuer` is null.
inline Cert new_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, bool is_ca) {
  // An issuer's certificates are told apart by serial number, so each one made in this process
  // takes the next.
  static long serial = 1;
  Cert cert(X509_new());
  require(cert != nullptr, "allocation");
  // The field counts from 0: 2 means X.509 v3, the version that allows extensions.
  require(X509_set_version(cert.get(), 2) == 1, "version");
  require(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++) == 1, "serial");
  // Valid from an hour ago, so a clock slightly behind still accepts it, until a day from now.
  require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
  require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) != nullptr, "not after");
  require(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                                     -1, -1, 0) == 1,
          "subject");
  // A self-signed certificate is its own signer, so its subject must be set before the issuer name
  // is copied from it.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  require(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer");
  // The order matters when self-signed: the authority identifier is taken from the signer's
  // subject identifier, which this first call adds, computed from the public key set above.
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (is_ca) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // A client that connects to an IP address checks it against this entry, not against a DNS
    // name.
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  // Signed last, since the signature covers the fields and extensions set above. X509_sign()
  // returns the signature's length, hence the test for more than 0.
  require(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signature");
  return cert;
}

inline std::string bio_text(BIO* bio) {
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, with no terminating zero promised, so the text is
  // copied by length before the caller frees the BIO.
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

inline std::string certificate_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  require(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  return bio_text(bio.get());
}

inline std::string key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  require(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  return bio_text(bio.get());
}

}  // namespace certificates_detail

class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const char* name)
      : key_(certificates_detail::new_key()),
        cert_(certificates_detail::new_certificate(key_.get(), name, nullptr, key_.get(), true)) {}

  std::string certificate_pem() const { return certificates_detail::certificate_pem(cert_.get()); }

  // A server certificate for the address 127.0.0.1, with a key of its own.
  PemIdentity issue_for_loopback() const {
    certificates_detail::Key key = certificates_detail::new_key();
    certificates_detail::Cert cert =
        certificates_detail::new_certificate(key.get(), "127.0.0.1", cert_.get(), key_.get(), false);
    return {certificates_detail::certificate_pem(cert.get()), certificates_detail::key_pem(key.get())};
  }

 private:
  // Declared before cert_, because members are initialised in this order and cert_ is signed with
  // this key.
  certificates_detail::Key key_;
  certificates_detail::Cert cert_;
};

}  // namespace lumeno::testing
