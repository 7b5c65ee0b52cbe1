#include "TrelinkTransports.h"

#include "AIMNetwork.h"
#include "MSNTransport.h"

namespace {

constexpr int kIcq = 0;
constexpr int kMsn = 1;
constexpr int kAim = 2;

std::unique_ptr<CNetworkInterface> makeOscar(CTransportManager& manager, CTransportSettings& settings) {
    return std::make_unique<CAIMNetwork>(manager, settings);
}

} // namespace

CTransportFactory makeTrelinkTransports() {
    // Ids without a maker here cannot be started yet.
    CTransportFactory factory;
    factory.setMaker(kIcq, makeOscar);
    factory.setMaker(kMsn, CMSNTransport::maker());
    factory.setMaker(kAim, makeOscar);
    return factory;
}
