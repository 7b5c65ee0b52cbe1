/*
 * Runs one request over a socket engine made by a replaceable factory. connect builds a fresh
 * engine and dials, MeConnected clears notConnected_ and lets the subclass send, and each received
 * byte is appended to response_. A failure, or a read error once connected, hands whatever was
 * collected to onResponse. connect sets active_ and disconnect or a failure clears it; while it is
 * false, ConnectionFailed and readError do nothing.
 */
#include "YahooHTTPNetwork.h"

#include "TextHelpers.h"

#include <cstdio>

namespace {

constexpr int kServerNameLimit = 150;
constexpr int kReadError = 0;
constexpr int kWriteError = 1;

} // namespace

CYahooHTTPNetwork::CYahooHTTPNetwork(IYahooOwner* owner, const CTransportSettings& settings, int)
    : BaseServer(settings.getNetworkId(), owner), settings_(settings),
      engineFactory_([](CSocketObserver& o) { return CSocketEngine::create(o); }) {}

CYahooHTTPNetwork::~CYahooHTTPNetwork() {
    printLog("YahooHTTP: YahooHTTPNetwork Closed");
}

void CYahooHTTPNetwork::connect() {
    printLog("YahooHTTP: Connecting... ");
    active_ = true;
    if (engine_) {
        // The previous engine is parked, not destroyed, and stays until this object goes; each
        // reconnect adds one.
        retiredEngines_.push_back(std::move(engine_));
    }
    engine_ = engineFactory_(*this);
    engine_->SetPort(settings_.getPort());
    TFixedBuf8<kServerNameLimit> serverName;
    serverName.Copy(stringToDes8(settings_.getHost()));
    engine_->SetServerName(serverName);
    engine_->Connect();
}

void CYahooHTTPNetwork::disconnect() {
    // notConnected_ makes a repeated call do nothing.
    if (!notConnected_) {
        notConnected_ = true;
        active_ = false;
        if (engine_) {
            engine_->Disconnect();
        }
    }
}

void CYahooHTTPNetwork::reset() {
    disconnect();
    response_.Zero();
    retries_ = 0;
}

void CYahooHTTPNetwork::send(const TDesC8& request) {
    if (notConnected_ || !engine_) {
        printLog("YahooHTTP: Not Send Command (Transport Disconnected)");
        return;
    }
    printLog(request);
    engine_->Write(request);
}

void CYahooHTTPNetwork::meByteReceived(uint8_t byte) {
    response_.Append(byte);
}

void CYahooHTTPNetwork::MeConnected() {
    printLog("YahooHTTP: connected OK");
    notConnected_ = false;
    onConnected();
}

void CYahooHTTPNetwork::ConnectionFailed(int code) {
    if (!active_) {
        return;
    }
    // An answer cut short by the failure is still delivered before the state changes.
    if (response_.Length() > 0) {
        onResponse(response_);
    }
    notConnected_ = true;
    printLog(code == kReadError    ? "YahooHTTP: ConnectionFailed(read error)"
             : code == kWriteError ? "YahooHTTP: ConnectionFailed(write error)"
                                   : "YahooHTTP: ConnectionFailed(etc. error)");
    active_ = false;
}

void CYahooHTTPNetwork::readError(const std::string& message, int code) {
    if (!active_) {
        return;
    }
    // A read error before the connection came up dials again, at most kRetryLimit times; retries_
    // goes back to 0 only in reset. Once connected, the answer so far is delivered and the link is
    // closed.
    if (notConnected_ && retries_ < kRetryLimit) {
        printLog("CYahooHTTPNetwork::ConnectionFailed(): Try Connect To Nick Server Again");
        ++retries_;
        connect();
    } else if (!notConnected_ && response_.Length() > 0) {
        onResponse(response_);
        disconnect();
    }
    notConnected_ = true;
    char hex[16];
    // Sixteen bytes hold any 32-bit value in hex with its terminator.
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
    printLog("YahooHTTP: Socket read error\n Msg: " + message + "\n Error Code: 0x" + hex);
}
