/*
 * Keeps the listener's process-wide state in file-scope statics: the current listener, the event
 * window handle and the socket-handle map. Each listener keeps its own copy of the host's callback
 * table, its log file and its window. Construction makes the listener current and creates the
 * event window before copying the table. Destruction destroys the window and clears each static
 * only while it still holds this listener's values. The log methods gate on logMode, and
 * dispatchToSink turns event-window messages into sink calls.
 */
#include "OrbiListener.h"

#include "EventWndProc.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "MultyThreadSocket.h"
#include "ReceivedBlock.h"
#include "SystemClock.h"
#include "WindowEventSink.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>

namespace {

// The most recently constructed listener; only that listener's destructor resets it.
COrbiListener* currentListener = nullptr;
win32::WindowHandle eventWindow = 0;

std::unordered_map<int, CMultyThreadSocket*>& socketMap() {
    // A function-local static, built on first use and shared by every listener.
    static std::unordered_map<int, CMultyThreadSocket*> map;
    return map;
}

} // namespace

COrbiListener::COrbiListener(const HostCallbackTable* callbackTable, int logMode, int callbackCount)
    : logMode(logMode), loop(win32::EventLoop::current()) {
    currentListener = this;
    // With no window or no table, callbackTable stays null and every event handler skips its host
    // call.
    if (!createEventWindow() || !callbackTable)
        return;
    // A host's table ends after the slots it gave: none past them is read.
    const size_t given = callbackCount >= kHostCallbacksWithOutcome ? sizeof(HostCallbackTable)
                         : callbackCount >= kHostCallbacksNamed
                             ? offsetof(HostCallbackTable, messageOutcome)
                             : offsetof(HostCallbackTable, authorizationRequestNamed);
    // hostTable is value-initialised, so slots beyond the copied prefix stay null. A count below
    // kHostCallbacksNamed copies only the slots before authorizationRequestNamed.
    std::memcpy(&hostTable, callbackTable, given);
    this->callbackTable = &hostTable;
    // Sign-on notices go only to hosts that gave the full table.
    hearsSignOns = callbackCount >= kHostCallbacksWithOutcome;
}

COrbiListener::~COrbiListener() {
    logFile.close();
    if (loop && window)
        loop->destroyWindow(window);
    // Cleared only when the static still names this listener's window, so a newer listener's
    // window is kept.
    if (eventWindow == window)
        eventWindow = 0;
    if (currentListener == this)
        currentListener = nullptr;
}

COrbiListener* COrbiListener::current() {
    return currentListener;
}

// ---- log ----

void COrbiListener::writeLog(std::string_view text) {
    if (logMode == 0)
        return;
    logFile.writeEntry(text);
}

void COrbiListener::logText(const CLogElement& element) {
    logText(element.getText());
}

void COrbiListener::logText(std::string_view text) {
    if (logMode == 0)
        return;
    std::string entry;
    // Modes 2 and 3 get the stamp; any other nonzero mode logs the text without it.
    if (logMode == 2 || logMode == 3)
        timeStamp(entry);
    entry += "log>\r\n";
    entry += text;
    writeLog(entry);
}

void COrbiListener::logError(const CMessageElement& element) {
    logError(element.getText());
}

void COrbiListener::logError(std::string_view text) {
    // Two separate writes, so the log holds two entries; both are skipped in mode 0 by writeLog.
    writeLog("\r\n ERROR: ");
    writeLog(text);
}

void COrbiListener::timeStamp(std::string& out) const {
    using namespace std::chrono;
    static const win32::SystemClock machine;
    // Uses the loop's clock when there is a loop, otherwise a shared system clock.
    const win32::Clock& clock = loop ? loop->clock() : static_cast<const win32::Clock&>(machine);
    const int64_t ms = duration_cast<milliseconds>(clock.wallTime().time_since_epoch()).count();
    // Floor division, so a reading before 1970 still splits into seconds and 0..999.
    int64_t seconds = ms / 1000;
    int64_t millis = ms % 1000;
    // Example: ms = -1500 gives seconds -1 and millis -500, adjusted to seconds -2 and millis 500.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    // The % 7 and % 12 keep the table indices in range.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // The first 19 characters of ctime's "Www Mmm dd hh:mm:ss yyyy".
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d:%d\t", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    // Milliseconds print unpadded with %d, so 7 ms ends the stamp as ":7" followed by a TAB.
    out += text;
}

// ---- event window ----

bool COrbiListener::createEventWindow() {
    if (!loop)
        return false;
    window = loop->createWindow(&EventWndProc);
    if (window == 0)
        return false;
    // The static always names the newest window, which getEventWindow hands out.
    eventWindow = window;
    return true;
}

win32::WindowHandle COrbiListener::getEventWindow() {
    return eventWindow;
}

// ---- socket map ----

void COrbiListener::registerSocket(int handle, CMultyThreadSocket* socket) {
    // operator[] replaces any socket already registered under this handle.
    socketMap()[handle] = socket;
}

void COrbiListener::unregisterSocket(int handle, CMultyThreadSocket* socket) {
    auto it = socketMap().find(handle);
    // Comparing the socket keeps a late unregister of a replaced socket from removing the newer
    // one.
    if (it != socketMap().end() && it->second == socket)
        socketMap().erase(it);
}

CMultyThreadSocket* COrbiListener::findSocket(int handle) {
    auto it = socketMap().find(handle);
    return it == socketMap().end() ? nullptr : it->second;
}

bool COrbiListener::findSocketByLookup(uint32_t lookupHandle, CMultyThreadSocket*& socket) {
    // Lookup handle 0 never matches.
    if (lookupHandle == 0)
        return false;
    // A linear scan in unspecified order; if two sockets share a lookup handle, either may be
    // returned.
    for (const auto& [handle, candidate] : socketMap()) {
        if (candidate->getLookupHandle() == lookupHandle) {
            socket = candidate;
            return true;
        }
    }
    return false;
}

void COrbiListener::dispatchToSink(uint32_t message, CWindowEventSink* sink, intptr_t lParam) {
    std::unique_ptr<CReceivedBlock> block;
    if (message == WM_SINK_DATA)
        block.reset(reinterpret_cast<CReceivedBlock*>(lParam));
    if (!sink)
        return;
    switch (message) {
    case WM_SINK_DATA:
        // lParam 0 gives a null block, and the sink is not called.
        if (block)
            sink->OnReceive(block->bytes.data(), static_cast<int>(block->bytes.size()));
        break;
    case WM_SINK_CONNECTED:
        sink->OnConnect();
        break;
    case WM_SINK_ERROR:
        sink->OnConnectError(static_cast<int>(lParam));
        break;
    case WM_SINK_CLOSED:
        sink->OnClose();
        break;
    default:
        break;
    }
}
