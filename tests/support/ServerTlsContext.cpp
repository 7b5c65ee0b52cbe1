/*
 * Makes an OpenSSL server context loaded with a freshly issued test certificate and key for the
 * given names.
 */
#include "ServerTlsContext.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace kavio::test {

SSL_CTX* NewServerTlsContext(const TestCertificateAuthority& ca, const std::vector<std::string>& names) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw std::runtime_error("fake server: TLS context");
    const IssuedCertificate issued = ca.issue(names);
    BIO* certBio =
        BIO_new_mem_buf(issued.certificatePem.data(), static_cast<int>(issued.certificatePem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO* keyBio = BIO_new_mem_buf(issued.keyPem.data(), static_cast<int>(issued.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // The context takes its own references, so the parsed certificate and key are freed either
    // way; X509_free and EVP_PKEY_free accept the null of a failed parse.
    const bool ok =
        cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    // The context is freed before throwing, so a failure leaves nothing for the caller to free.
    if (!ok) {
        SSL_CTX_free(ctx);
        throw std::runtime_error("fake server: certificate");
    }
    return ctx;
}

} // namespace kavio::test
