// The library's transports for the MSN host test: the MSN transport with its Passport requests
// sent to the test's fake login server.
#include "MsnTestTransports.h"

#include "MSNTransport.h"
#include "TrelinkTransports.h"

CHttpsRoute& msnTestPassportRoute() {
    static CHttpsRoute route;
    return route;
}

CTransportFactory makeTrelinkTransports() {
    CTransportFactory factory;
    factory.setMaker(toInt(TrelinkNetwork::Msn), CMSNTransport::maker(msnTestPassportRoute()));
    return factory;
}
