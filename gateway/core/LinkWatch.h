#pragma once
// The kernel's own watch over a connected TCP socket: a link that stops acknowledging what is sent
// (a dead network, a dropped NAT mapping) ends the connection with ETIMEDOUT within about two
// minutes, whether the connection is busy or idle. The protocols' keep-alives find a server that
// has stopped answering; these find a link that has stopped carrying.
#include <cstdint>

// Sent data left unacknowledged this long ends the connection (a busy link).
inline constexpr unsigned kLinkUserTimeoutMs = 60000;
// An idle connection is probed after this long without traffic, then at the interval; the count
// of unanswered probes ends it (the user timeout above, which also bounds the probes, comes first).
inline constexpr int kLinkIdleSeconds = 60;
inline constexpr int kLinkProbeIntervalSeconds = 10;
inline constexpr int kLinkProbeCount = 6;

// Sets the options on a connected socket; false when one of them could not be set.
bool watchLink(int fd);
