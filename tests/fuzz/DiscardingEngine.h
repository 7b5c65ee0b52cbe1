#pragma once
// A socket engine that opens nothing and takes every write: the fuzz targets feed a connection's
// receiver and must never reach the network.
#include "SocketEngine.h"

namespace fuzz {

class DiscardingEngine : public CSocketEngine {
public:
    int SetServer(const TDesC8&, int, int) override { return 0; }
    bool Connect() override { return true; }
    void Disconnect() override {}
    int Write(const TDesC8& data) override { return data.Length(); }
    void SetPort(int) override {}
    void SetServerName(const TDesC8&) override {}
    void SetFlag() override {}
    bool IsConnected() const override { return true; }
};

} // namespace fuzz
