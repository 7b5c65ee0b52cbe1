#pragma once
// The TLS side of a fake server: an OpenSSL server context holding a certificate for the given
// names, issued by the test CA.
#include "TestCertificateAuthority.h"

#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace kavio::test {

// A new context (free it with SSL_CTX_free); throws when OpenSSL refuses.
SSL_CTX* NewServerTlsContext(const TestCertificateAuthority& ca, const std::vector<std::string>& names);

} // namespace kavio::test
