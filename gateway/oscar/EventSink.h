#pragma once
// Where the OSCAR connection reports: the core's event sink, which the transport manager
// implements.
#include "IEventSink.h"
