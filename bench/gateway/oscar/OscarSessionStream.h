#pragma once
// A recorded stream of a signed-on ICQ or AIM connection as its BOS server sends it: the contact
// list in two replies, then buddy arrivals and departures, messages on IM channels 1 and 2, typing
// notices and server acknowledgements in a fixed pseudo-random mix. Built by an encoder of its own,
// so the reader is measured against bytes it did not make.
#include <cstddef>
#include <string>

struct OscarSessionStream {
    std::string bytes;
    // What one pass of a signed-on reader over the bytes must report.
    int frames = 0;
    int arrivals = 0;
    int departures = 0;
    int messages = 0;
    int rosterBuddies = 0;
    int rosterGroups = 0;
};

// Whole frames until at least targetBytes for network 0 (ICQ) or 2 (AIM); the same arguments give
// the same bytes.
OscarSessionStream recordSession(int networkId, size_t targetBytes);
