#pragma once
// Makes the transport objects of the four network ids. The library fills it with the transports
// it carries; an id without a maker has no transport.
#include "NetworkInterface.h"
#include "TransportSettings.h"

#include <array>
#include <functional>
#include <memory>

class CTransportManager;

class CTransportFactory {
public:
    // Builds a transport for the manager from the settings (the manager's own copy, which outlives
    // the transport). It opens no connection before start.
    using Maker = std::function<std::unique_ptr<CNetworkInterface>(CTransportManager& manager,
                                                                   CTransportSettings& settings)>;

    // Ids outside 0..3 are ignored.
    void setMaker(int networkId, Maker maker);
    bool canMake(int networkId) const;
    // Null when the id has no maker.
    std::unique_ptr<CNetworkInterface> make(int networkId, CTransportManager& manager,
                                            CTransportSettings& settings) const;

private:
    std::array<Maker, kTrelinkNetworkCount> makers_;
};
