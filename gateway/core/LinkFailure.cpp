#include "LinkFailure.h"

#include "WindowMessages.h"

#include <cerrno>

LinkFailure linkFailureOf(int error, bool connected) {
    if (error == win32::kHostNotFound)
        return LinkFailure::NameNotFound;
    // A server that closes with our bytes unread resets the connection; a reset that comes before
    // the connection was seen made followed an accept too (a reset answering the request itself
    // is a refusal).
    if (error == ECONNRESET || (connected && error == EPIPE))
        return LinkFailure::Closed;
    if (!connected)
        return error == ECONNREFUSED ? LinkFailure::Refused : LinkFailure::Other;
    // The kernel gives up on a link whose peer stopped acknowledging (its user timeout or its
    // keep-alive probes) with ETIMEDOUT, or with the route's error when the way there died too.
    return error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH ? LinkFailure::Quiet
                                                                               : LinkFailure::Other;
}
