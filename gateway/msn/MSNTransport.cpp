/*
 * Builds the MSN transport around one CMSNMain and wraps it in a maker for the transport factory;
 * the Passport route reaches the main only when it names a CA or a connect target.
 */
#include "MSNTransport.h"

CMSNTransport::CMSNTransport(CTransportManager& manager, const CTransportSettings& settings,
                             const CHttpsRoute& passportRoute)
    : main(manager, settings) {
    if (!passportRoute.caPem.empty() || !passportRoute.connectTo.empty())
        main.setPassportRoute(passportRoute);
}

CTransportFactory::Maker CMSNTransport::maker(CHttpsRoute passportRoute) {
    return [route = std::move(passportRoute)](CTransportManager& manager, CTransportSettings& settings) {
        return std::unique_ptr<CNetworkInterface>(std::make_unique<CMSNTransport>(manager, settings, route));
    };
}
