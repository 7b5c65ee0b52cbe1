// Arbitrary bytes as the reply to a Passport login request: the HTTP client's reply parser and
// the login's answer analysis (status, redirect, ticket) behind it.
//
// No event loop runs in this program, so a redirect the answer asks for starts no request.
#include "MSNAuthMain.h"
#include "MSNAuthSink.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class QuietSink : public IMSNAuthSink {
public:
    void sendTicket(const std::string& ticket) override { last = ticket; }
    void OurAuthFaild() override { ++failures; }
    std::string last;
    int failures = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietSink sink;
    auto login = CMSNAuthMain::create("fuzz@hotmail.com", "pw", &sink, nullptr);
    login->setChallenge("lc=1033,id=507,tw=40,fs=1,ct=1062764229,kpp=1,kv=5,ver=2.1.0173.1");
    login->start();
    for (size_t i = 0; i < size; ++i)
        login->meByteReceived(data[i]);
    login->ConnectionFailed(0);
    return 0;
}
