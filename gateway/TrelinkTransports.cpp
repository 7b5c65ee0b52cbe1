/*
 * Builds the transport factory for each dllInit's manager. The ICQ and AIM ids share one maker
 * that builds a CAIMNetwork, and Yahoo builds a CYahooMain. Each maker builds one network object
 * from the manager and settings it is handed.
 */
#include "TrelinkTransports.h"

#include "AIMNetwork.h"
#include "YahooMain.h"

namespace {

std::unique_ptr<CNetworkInterface> makeOscar(CTransportManager& manager, CTransportSettings& settings) {
    return std::make_unique<CAIMNetwork>(manager, settings);
}

std::unique_ptr<CNetworkInterface> makeYahoo(CTransportManager& manager, CTransportSettings& settings) {
    return std::make_unique<CYahooMain>(manager, settings);
}

} // namespace

CTransportFactory makeTrelinkTransports() {
    // Ids without a maker here cannot be started yet.
    CTransportFactory factory;
    factory.setMaker(toInt(TrelinkNetwork::Icq), makeOscar);
    factory.setMaker(toInt(TrelinkNetwork::Aim), makeOscar);
    factory.setMaker(toInt(TrelinkNetwork::Yahoo), makeYahoo);
    return factory;
}
