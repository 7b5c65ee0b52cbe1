#pragma once
// Window handles, message procedures and the words of asynchronous socket and look-up replies,
// with the numbers the window system used for them.
#include <cstdint>
#include <functional>

namespace win32 {

using WindowHandle = uint32_t; // 0 is no window
using WindowProc =
    std::function<intptr_t(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)>;
using TimerProc = std::function<void(uint32_t timerId)>;

// Events of an asynchronous socket (the low word of a socket notification's lParam).
enum SelectEvent : uint32_t {
    FD_READ = 0x01,
    FD_WRITE = 0x02,
    FD_OOB = 0x04,
    FD_ACCEPT = 0x08,
    FD_CONNECT = 0x10,
    FD_CLOSE = 0x20,
};

// Error reported by a failed host-name look-up.
constexpr int kHostNotFound = 11001;

// lParam of a socket notification or look-up reply: the event (or buffer length) in the low word,
// the error (an errno value, 0 for none) in the high word.
constexpr intptr_t makeSelectReply(uint32_t event, int error) {
    return static_cast<intptr_t>((static_cast<uint32_t>(error & 0xFFFF) << 16) | (event & 0xFFFF));
}
constexpr uint32_t selectEvent(intptr_t lParam) {
    return static_cast<uint32_t>(lParam) & 0xFFFF;
}
constexpr int selectError(intptr_t lParam) {
    return static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}

} // namespace win32
