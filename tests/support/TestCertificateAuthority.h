#pragma once
// A throw-away certificate authority made when a test starts: an EC P-256 key and a self-signed
// CA certificate, and server certificates it issues for given DNS names (valid from an hour ago
// for a day). Everything is held in memory and handed out as PEM.
#include <string>
#include <vector>

namespace kavio::test {

struct IssuedCertificate {
    std::string certificatePem;
    std::string keyPem;
};

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName = "KAVIO test CA");

    const std::string& certificatePem() const { return caCertificatePem_; }
    // A server certificate for the names (subject alternative names; the first is also the
    // common name), with 127.0.0.1 as an address name.
    IssuedCertificate issue(const std::vector<std::string>& dnsNames) const;

private:
    std::string caCertificatePem_;
    std::string caKeyPem_;
};

} // namespace kavio::test
