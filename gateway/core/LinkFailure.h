#pragma once
// Why a connection could not be made or why it ended, as far as the host is told the reason: the
// host's hint says it, so that a wrong name or a closed port is not mistaken for a server that is
// only slow.
#include <cstdint>

enum class LinkFailure {
    // Broken, or a reason the host is not told.
    Other,
    // The server's name could not be looked up.
    NameNotFound,
    // Nothing takes connections at the server's address and port.
    Refused,
    // The connection was made and then went quiet: a request the server answers (a keep-alive) got
    // no answer, a unit of the protocol was begun and never finished, or the link stopped
    // acknowledging what was sent.
    Quiet,
    // The server closed the connection (or reset it): one that accepts and closes at once would
    // otherwise be tried on with no word of why.
    Closed,
};

// The failure an error of the socket or its look-up (an errno value, or the loop's kHostNotFound)
// stands for; connected: the connection had been made when it came.
LinkFailure linkFailureOf(int error, bool connected);
