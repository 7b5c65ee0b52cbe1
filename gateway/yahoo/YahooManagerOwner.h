#pragma once
// The transport manager seen as the owner of the Yahoo transport.
#include "YahooOwner.h"

class CTransportManager;

class CYahooManagerOwner : public IYahooOwner {
public:
    explicit CYahooManagerOwner(CTransportManager& manager) : manager_(manager) {}

    void meEventReceived(CEventElement& element) override;
    void networkDisconnected() override;
    void signOnCompleted(int networkId) override;
    void messageOutcome(const CMessageElement& message, bool written) override;

private:
    CTransportManager& manager_;
};
