#pragma once
// The host's callbacks, in slot order, as the public header declares them for hosts.
#include "../include/trelink.h"

// The table's sizes a host may give: without and with the named authorization request, and with
// the messages' outcomes as well.
inline constexpr int kHostCallbacks = 11;
inline constexpr int kHostCallbacksNamed = 12;
inline constexpr int kHostCallbacksWithOutcome = 13;
