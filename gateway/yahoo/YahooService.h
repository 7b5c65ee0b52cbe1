#pragma once
// YMSG service numbers and the fixed header values of the Yahoo transport.
#include <cstdint>

enum class YahooService : uint8_t {
    StatusChange = 1,
    LogOff = 2,
    IsAway = 3,
    IsBack = 4,
    Idle = 5,
    Message = 6,
    NewContact = 15,
    KeepAlive = 18,
    Verify = 76,
    AuthResponse = 84,
    List = 85,
    Auth = 87,
    AddBuddy = 131,
    RemoveBuddy = 132,
    RejectContact = 134,
};

constexpr uint8_t toByte(YahooService service) {
    return static_cast<uint8_t>(service);
}

// The session id of every AUTHRESP, the status of a sent message and the "offline" own status.
inline constexpr uint32_t kYahooFixedWord = 0x5A55AA56u;
// A header status that marks a refused login or a log-off from elsewhere.
inline constexpr uint32_t kYahooStatusFailed = 0xFFFFFFFFu;
// A header status that says more packets of the same kind follow (a buddy list in parts).
inline constexpr uint32_t kYahooStatusContinued = 5;
