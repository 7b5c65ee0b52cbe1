/*
 * Sends log text to an event sink as log events in pieces of at most kLogPiece bytes, reusing one
 * log element for every piece, and offers two clamping descriptor helpers for the parser.
 */
#include "BaseClass.h"

#include "IEventSink.h"

#include <algorithm>

CBaseClass::CBaseClass() : CBaseClass(nullptr) {}

// contact is declared before logElement, so it is built first and can be passed to it.
CBaseClass::CBaseClass(IEventSink* logSink)
    : contact(toInt(TrelinkNetwork::Msn)), logElement(contact), sink(logSink) {}

CBaseClass::~CBaseClass() {
    printLog("CBaseClass: Closed");
}

void CBaseClass::printLog(std::string_view text) {
    if (!sink)
        return;
    // A do-while, so an empty text still sends one empty entry; 3200 bytes go out as 1500, 1500
    // and 200.
    do {
        const std::string_view piece = text.substr(0, kLogPiece);
        text.remove_prefix(piece.size());
        logElement.setText(std::string(piece));
        logElement.setEventType(TrelinkEvent::Log);
        sink->meEventReceived(logElement);
    } while (!text.empty());
}

void CBaseClass::printNumber(int number) {
    if (!sink)
        return;
    // Twenty bytes hold the digits of any 32-bit value.
    TFixedBuf8<20> digits;
    digits.Num(number);
    printLog(digits.toString());
}

void CBaseClass::copyRange(TDes8& destination, int from, int to, const TDesC8& source) {
    // For from -5, to 9000, a 3000-byte source and a 100-byte destination: from 0, to 3000, count
    // min(3000, 2500, 100) = 100.
    from = std::clamp(from, 0, source.Length());
    to = std::clamp(to, from, source.Length());
    const int count = std::min({to - from, kMaxRange, destination.MaxLength()});
    // With no source storage the count is 0, so the destination is emptied.
    destination.Copy(source.Ptr() ? source.Ptr() + from : nullptr, count);
}

int CBaseClass::findFrom(const TDesC8& pattern, int start, const TDesC8& text) {
    return text.Find(pattern, start);
}
