/*
 * Holds one maker per network id and builds transports through them; an id outside the range or
 * without a maker yields no transport.
 */
#include "TransportFactory.h"

#include "TrelinkEventType.h"

#include <utility>

namespace {

bool validId(int networkId) {
    return networkId >= 0 && networkId < kTrelinkNetworkCount;
}

} // namespace

void CTransportFactory::setMaker(int networkId, Maker maker) {
    if (validId(networkId))
        makers_[static_cast<size_t>(networkId)] = std::move(maker);
}

bool CTransportFactory::canMake(int networkId) const {
    // An empty std::function tests false, so a maker set to empty counts as none.
    return validId(networkId) && static_cast<bool>(makers_[static_cast<size_t>(networkId)]);
}

std::unique_ptr<CNetworkInterface> CTransportFactory::make(int networkId, CTransportManager& manager,
                                                           CTransportSettings& settings) const {
    if (!canMake(networkId))
        return nullptr;
    return makers_[static_cast<size_t>(networkId)](manager, settings);
}
