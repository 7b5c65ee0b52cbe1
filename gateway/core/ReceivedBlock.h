#pragma once
// Bytes that arrived, as they travel in the lParam of the event window's data message. Whoever
// posts one hands it over as a raw pointer; the window takes it back and frees it after delivery.
#include <cstdint>
#include <vector>

struct CReceivedBlock {
    std::vector<uint8_t> bytes;
};
