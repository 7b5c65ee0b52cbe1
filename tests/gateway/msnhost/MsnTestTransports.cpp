// The library's transports for the host tests that start MSN: every transport as the library
// carries it, with MSN's Passport requests sent to the test's fake login server.
#include "MsnTestTransports.h"

#include "AIMNetwork.h"
#include "MSNTransport.h"
#include "TrelinkTransports.h"
#include "YahooMain.h"

CHttpsRoute& msnTestPassportRoute() {
    static CHttpsRoute route;
    return route;
}

CTransportFactory makeTrelinkTransports() {
    const auto oscar = [](CTransportManager& manager, CTransportSettings& settings) {
        return std::unique_ptr<CNetworkInterface>(std::make_unique<CAIMNetwork>(manager, settings));
    };
    CTransportFactory factory;
    factory.setMaker(toInt(TrelinkNetwork::Icq), oscar);
    factory.setMaker(toInt(TrelinkNetwork::Msn), CMSNTransport::maker(msnTestPassportRoute()));
    factory.setMaker(toInt(TrelinkNetwork::Aim), oscar);
    factory.setMaker(
        toInt(TrelinkNetwork::Yahoo), [](CTransportManager& manager, CTransportSettings& settings) {
            return std::unique_ptr<CNetworkInterface>(std::make_unique<CYahooMain>(manager, settings));
        });
    return factory;
}
