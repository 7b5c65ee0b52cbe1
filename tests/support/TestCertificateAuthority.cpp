/*
 * Makes a self-signed certificate authority and server certificates signed by it through OpenSSL,
 * each with a fresh P-256 key. The constructor builds and signs the CA certificate, then keeps
 * only its PEM text and its key's PEM text. Each call of issue reads both back into OpenSSL
 * objects, builds a leaf on the shared newCertificate base, adds the extensions and signs it with
 * the CA key. Every OpenSSL object is owned by a unique_ptr, so when check turns a failed step
 * into an exception, whatever was made so far is freed.
 */
#include "TestCertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace kavio::test {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, giving one deleter type per function.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test CA: ") + what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

// The pointer refers into the memory BIO's own buffer, so the text is copied into the string
// before the BIO is freed.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

std::string pem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "write certificate");
    return bioText(bio.get());
}

std::string pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    return bioText(bio.get());
}

Cert readCert(const std::string& text) {
    // A read-only BIO over the string's bytes; the string outlives it for the whole call.
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    check(cert != nullptr, "read certificate");
    return cert;
}

Key readKey(const std::string& text) {
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    check(key != nullptr, "read key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    // The context supplies both issuer and subject, which "hash" needs to compute the subject key
    // identifier from the certificate's public key, and which "keyid:always" needs to take the
    // issuer's subject key identifier; with no config database, values cannot refer to config
    // sections.
    Extension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// A certificate for the key and name, valid from an hour ago for a day; the issuer's name is set
// by the caller.
Cert newCertificate(EVP_PKEY* key, const std::string& commonName) {
    Cert cert(X509_new());
    check(cert != nullptr, "certificate");
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte random serial a positive ASN.1 integer.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back lets a verifier whose clock lags by less than that still accept the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) {
    Key key = newKey();
    Cert cert = newCertificate(key.get(), commonName);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The "keyid:always" authority key identifier of every issued certificate is taken from this
    // identifier.
    addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign CA");
    caCertificatePem_ = pem(cert.get());
    caKeyPem_ = pem(key.get());
}

IssuedCertificate TestCertificateAuthority::issue(const std::vector<std::string>& dnsNames) const {
    // Checked first, because the first name becomes the common name.
    check(!dnsNames.empty(), "no names");
    Cert ca = readCert(caCertificatePem_);
    Key caKey = readKey(caKeyPem_);
    Key key = newKey();
    Cert cert = newCertificate(key.get(), dnsNames.front());
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
    std::string names;
    for (const std::string& n : dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + n;
    names += ",IP:127.0.0.1";
    addExtension(cert.get(), ca.get(), NID_subject_alt_name, names);
    addExtension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "sign certificate");
    return {pem(cert.get()), pem(key.get())};
}

} // namespace kavio::test
