#pragma once
// One channel-1 message (4/06) as written: the request id and the cookie by which the server's
// answers name it (an error, 4/01, by the request id; the acknowledgement, 4/0C, by the cookie).
#include <cstdint>

struct OscarSentPiece {
    uint32_t requestId = 0;
    // The 8 cookie bytes as one big-endian number.
    uint64_t cookie = 0;
};
