#pragma once
// Failed expectations on gateway events print the event's number and name, not its bytes.

#include "TrelinkEventType.h"

#include <ostream>

inline void PrintTo(TrelinkEvent event, std::ostream* os) {
    const char* name = trelinkEventName(event);
    *os << toInt(event) << (name ? std::string(" ") + name : std::string());
}
