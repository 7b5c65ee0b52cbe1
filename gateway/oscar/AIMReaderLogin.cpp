// The login server's reply (ICQ and AIM), the AIM key, the hand-over to the BOS server and the
// end of the sign-on.
#include "AIMNetworkLink.h"
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ByteReader.h"
#include "EventSink.h"
#include "OscarCodec.h"
#include "OscarText.h"
#include "SocketEngine.h"

#include <string>

namespace {

constexpr int kReasonLoginRefused = 3;
constexpr int kKeyLimit = 50;
// The server's cookie is 256 bytes; a longer one does not fit the sign-on frame.
constexpr int kCookieLimit = 256;

// host:port with a host and a port of 1 to 65535 in decimal digits.
bool validAddress(const TDesC8& address, TFixedBuf8<100>& host, int& port) {
    host = addressHost(address);
    int colon = -1;
    for (int i = address.Length() - 1; i >= 0; --i) {
        if (address.Ptr()[i] == ':') {
            colon = i;
            break;
        }
    }
    const int digits = address.Length() - colon - 1;
    if (colon <= 0 || host.Length() != colon || digits < 1 || digits > 5) {
        return false;
    }
    for (int i = colon + 1; i < address.Length(); ++i) {
        if (address.Ptr()[i] < '0' || address.Ptr()[i] > '9') {
            return false;
        }
    }
    port = static_cast<int>(addressPort(address));
    return port >= 1 && port <= 0xFFFF;
}

bool allDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

void CAIMReader::analyzeAuthResult() {
    log(" CAIMReader::analyzeAuthResult()", TrelinkEvent::ErrorLog);
    const TDesC8& payload = packet_.payload();
    const int offset = packet_.channel() == 4 ? 0 : kSnacHeaderSize;

    // The reply's TLVs are taken by type, in whatever order the server sends them.
    CTlv screenName, address, cookie;
    bool haveName = false, haveAddress = false, haveCookie = false;
    CByteReader in(payload, offset);
    CTlv tlv;
    while (in.remaining() > 0 && in.tlv(tlv)) {
        if (tlv.type == 0x01 && !haveName) {
            screenName = tlv;
            haveName = true;
        } else if (tlv.type == 0x05 && !haveAddress) {
            address = tlv;
            haveAddress = true;
        } else if (tlv.type == 0x06 && !haveCookie) {
            cookie = tlv;
            haveCookie = true;
        }
    }
    (void)screenName;
    if (!haveName) {
        loginFailed("CAIMReader::analyzeAuthResult()=#3  ");
        return;
    }
    if (!haveAddress) {
        loginFailed("CAIMReader::analyzeAuthResult()=#2  ");
        return;
    }
    TFixedBuf8<300> bosAddress;
    CByteReader at(payload, address.valueOffset);
    if (!at.bytes(address.length, bosAddress)) {
        loginFailed("CAIMReader::analyzeAuthResult()=#2  ");
        return;
    }
    log("BOS Server connection info: " + bosAddress.toString());
    TFixedBuf8<100> host;
    int port = 0;
    if (!validAddress(bosAddress, host, port)) {
        loginFailed("CAIMReader::analyzeAuthResult()=#2  ");
        return;
    }
    TFixedBuf8<kCookieLimit> cookieBytes;
    CByteReader atCookie(payload, cookie.valueOffset);
    if (!haveCookie || cookie.length == 0 || !atCookie.bytes(cookie.length, cookieBytes)) {
        loginFailed("CAIMReader::analyzeAuthResult()= Cookie not found. Need close connection. ");
        return;
    }

    if (streamWriter) {
        streamWriter->setCookie(cookieBytes);
        streamWriter->sendClose();
    }
    switchToBos(host, port);
    log("CAIMReader::analyzeAuthResult()#1111 ", TrelinkEvent::ErrorLog);
}

void CAIMReader::loginFailed(const std::string& text) {
    log(text, TrelinkEvent::ErrorLog);
    message_.setEventType(TrelinkEvent::AuthorizationFailed);
    raise(message_);
    if (network_) {
        network_->disconnected(kReasonLoginRefused);
    }
}

void CAIMReader::switchToBos(const TDesC8& host, int port) {
    if (engine_) {
        engine_->Disconnect();
    }
    // The login engine stays with its owner until the transport goes; only the new one is ours.
    std::unique_ptr<CSocketEngine> next = engineFactory_(*this);
    if (!next) {
        loginFailed("CAIMReader::analyzeAuthResult()=#2  ");
        return;
    }
    next->SetPort(port);
    next->SetServerName(host);
    bosEngine_ = std::move(next);
    engine_ = bosEngine_.get();
    if (streamWriter) {
        streamWriter->setEngine(engine_);
    }
    if (network_) {
        network_->bosEngineCreated(engine_);
    }
    engine_->Connect();
}

void CAIMReader::analyze0x17_0x07() {
    log(" CAIMReader::analyze0x17_0x07() ", TrelinkEvent::ErrorLog);
    TFixedBuf8<kKeyLimit> key;
    CByteReader in(packet_.payload(), kSnacHeaderSize);
    const int length = in.u16();
    // A key that is too long or not all there leaves it empty, as the server never sends one.
    if (!in.ok() || length > kKeyLimit || !in.bytes(length, key)) {
        log("CAIMReader::analyze0x17_0x07(): no usable key ", TrelinkEvent::ErrorLog);
        key.Zero();
    }
    if (streamWriter) {
        streamWriter->sendMD5Authorization(key);
    }
}

void CAIMReader::completeSignOn() {
    // Later contact-list replies must not ask for the offline messages (or anything) again.
    if (signOnCompleted) {
        return;
    }
    signOnCompleted = true;
    if (!streamWriter) {
        return;
    }
    streamWriter->sendCapabilities();
    streamWriter->sendIcbmParams();
    if (network_) {
        network_->applyStatusAtSignOn(settings_.getStatus());
    }
    streamWriter->sendClientReady();
    streamWriter->sendRosterActivate();
    // Only ICQ keeps offline messages, and only for a numeric account.
    if (isIcq() && allDigits(settings_.getLogin())) {
        streamWriter->requestOfflineMessages();
    }
    streamWriter->sendIdleTime();
    if (network_) {
        network_->signOnCompleted();
    }
}
