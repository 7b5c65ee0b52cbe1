#include "LinkFailure.h"

#include "WindowMessages.h"

#include <cerrno>

LinkFailure linkFailureOf(int error, bool connected) {
    if (error == win32::kHostNotFound)
        return LinkFailure::NameNotFound;
    if (!connected)
        return error == ECONNREFUSED ? LinkFailure::Refused : LinkFailure::Other;
    // The kernel gives up on a link whose peer stopped acknowledging (its user timeout or its
    // keep-alive probes) with ETIMEDOUT.
    return error == ETIMEDOUT ? LinkFailure::Quiet : LinkFailure::Other;
}
