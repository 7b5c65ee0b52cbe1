#include "TrelinkTransports.h"

CTransportFactory makeTrelinkTransports() {
    // Each transport gets its maker here when it lands; until then no id can be started.
    return CTransportFactory{};
}
