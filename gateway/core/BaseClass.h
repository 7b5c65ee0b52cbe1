#pragma once
// The common base of the HTTP client and its message: log lines in pieces through the event
// sink (the transport manager's log path), and two descriptor operations the parser uses.
#include "ContactElement.h"
#include "Descriptors.h"
#include "LogElement.h"

#include <string_view>

class IEventSink;

class CBaseClass {
public:
    static constexpr int kLogPiece = 1500;
    static constexpr int kMaxRange = 2500;

    // Without a sink nothing is logged.
    CBaseClass();
    explicit CBaseClass(IEventSink* logSink);
    // Logs "CBaseClass: Closed".
    virtual ~CBaseClass();
    CBaseClass(const CBaseClass&) = delete;
    CBaseClass& operator=(const CBaseClass&) = delete;

    // One log entry per piece of at most kLogPiece bytes, in order.
    void printLog(std::string_view text);
    // The number in decimal, as one entry.
    void printNumber(int number);

    // The source's bytes from `from` up to, not including, `to` (clamped to the source, at most
    // kMaxRange bytes), cut to the destination's capacity, replace the destination's content.
    static void copyRange(TDes8& destination, int from, int to, const TDesC8& source);
    // Index of the first occurrence of the pattern at or after start, or -1.
    static int findFrom(const TDesC8& pattern, int start, const TDesC8& text);

protected:
    bool logging() const { return sink != nullptr; }

private:
    CContactElement contact;
    CLogElement logElement;
    IEventSink* sink = nullptr;
};
