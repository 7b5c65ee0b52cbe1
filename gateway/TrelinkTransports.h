#pragma once
// The transports this library carries, as a factory for each dllInit's manager.
#include "TransportFactory.h"

CTransportFactory makeTrelinkTransports();
