#pragma once
// A request-and-response connection to a Yahoo server: connects, sends one request, collects the
// answer until the server closes, and hands it to a subclass; a read error reconnects up to three
// times.
#include "BaseServer.h"
#include "Descriptors.h"
#include "SocketEngine.h"
#include "SocketObserver.h"
#include "TransportSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CYahooHTTPNetwork : public BaseServer, public CSocketObserver {
public:
    static constexpr int kResponseLimit = 40000;
    static constexpr int kRetryLimit = 3;

    using EngineFactory = std::function<std::unique_ptr<CSocketEngine>(CSocketObserver&)>;

    CYahooHTTPNetwork(IYahooOwner* owner, const CTransportSettings& settings, int value = 0);
    ~CYahooHTTPNetwork() override;

    void setEngineFactory(EngineFactory factory) { engineFactory_ = std::move(factory); }

    void connect();
    void disconnect();
    void reset();
    void send(const TDesC8& request);
    void readError(const std::string& message, int code);

    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;

    const TDesC8& response() const { return response_; }

protected:
    virtual void onConnected() = 0;
    virtual void onResponse(const TDesC8& response) = 0;

private:
    const CTransportSettings& settings_;
    EngineFactory engineFactory_;
    std::unique_ptr<CSocketEngine> engine_;
    std::vector<std::unique_ptr<CSocketEngine>> retiredEngines_;
    bool notConnected_ = true;
    bool active_ = false;
    int retries_ = 0;
    TFixedBuf8<kResponseLimit> response_;
};
