#pragma once
// The library's way out to its host. This part holds the log (orbi.log), the hidden event window
// that every socket notification and worker reply goes through, and the process-wide map from
// socket handle to socket object.
#include "EventLoop.h"
#include "HostCallbackTable.h"
#include "OrbiLogFile.h"

#include <cstdint>
#include <string>
#include <string_view>

class CLogElement;
class CMessageElement;
class CMultyThreadSocket;
class CWindowEventSink;

class COrbiListener {
public:
    // Becomes the current listener. The event window is made on the calling thread's loop; the
    // callback table is kept only when that worked.
    COrbiListener(const HostCallbackTable* callbackTable, int logMode);
    ~COrbiListener();
    COrbiListener(const COrbiListener&) = delete;
    COrbiListener& operator=(const COrbiListener&) = delete;

    // The listener the event window writes its log entries through; null while there is none.
    static COrbiListener* current();

    int getLogMode() const { return logMode; }
    const HostCallbackTable* getCallbackTable() const { return callbackTable; }

    // One entry as it stands; nothing in log mode 0.
    void writeLog(std::string_view text);
    // A log line: in modes 2 and 3 the time stamp, then "log>" CR LF and the text.
    void logText(const CLogElement& element);
    void logText(std::string_view text);
    // Two entries: "\r\n ERROR: ", then the text.
    void logError(const CMessageElement& element);
    void logError(std::string_view text);
    // Local time as ctime gives it, cut to 19 characters, ":", the milliseconds, TAB.
    void timeStamp(std::string& out) const;

    bool createEventWindow();
    static win32::WindowHandle getEventWindow();

    // The socket map. A socket replaces an entry of the same handle; unregistering removes the
    // entry only while it is still that socket's.
    static void registerSocket(int handle, CMultyThreadSocket* socket);
    static void unregisterSocket(int handle, CMultyThreadSocket* socket);
    static CMultyThreadSocket* findSocket(int handle);
    static bool findSocketByLookup(uint32_t lookupHandle, CMultyThreadSocket*& socket);

    // Hands an event window message to the sink: data (lParam a CReceivedBlock*, freed here),
    // connected, error (lParam the code) or closed. A null sink gets nothing.
    static void dispatchToSink(uint32_t message, CWindowEventSink* sink, intptr_t lParam);

private:
    int logMode;
    const HostCallbackTable* callbackTable = nullptr;
    COrbiLogFile logFile;
    win32::EventLoop* loop = nullptr;
    win32::WindowHandle window = 0;
};
