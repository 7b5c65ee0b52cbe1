#pragma once
// The common base of the Yahoo transport's classes: the link to the owner, the log path and the
// byte-search helpers of the packet parser, the buddy-list parser and the message cleaner.
#include "ContactElement.h"
#include "Descriptors.h"
#include "LogElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IYahooOwner;

class BaseServer {
public:
    static constexpr int kLogLimit = 3000;
    static constexpr int kRangeLimit = 2048;

    BaseServer();
    BaseServer(int networkId, IYahooOwner* owner);
    virtual ~BaseServer();
    BaseServer(const BaseServer&) = delete;
    BaseServer& operator=(const BaseServer&) = delete;

    void setOwner(IYahooOwner* owner) { owner_ = owner; }
    // The owner becomes this object's, kept until the last log line of the destructor.
    void adoptOwner(std::unique_ptr<IYahooOwner> owner);
    IYahooOwner* owner() const { return owner_; }
    int networkId() const { return contact_->getNetworkId(); }

    // Raises the text as a log event; nothing without an owner. A text over kLogLimit bytes is
    // logged empty.
    void printLog(const TDesC8& text);
    void printLog(const std::string& text);
    void printNumber(int value);

    // -1, 0 or 1 over the first n bytes, as unsigned bytes.
    static int compareBytes(const TDesC8& a, const TDesC8& b, int n);
    // The first position at or after start where the whole pattern lies in the text, or -1.
    static int findPattern(const TDesC8& pattern, int start, const TDesC8& text);
    // The earliest position at or after start where one of the patterns begins and ends at least
    // one byte before the text's end (the earlier pattern wins at one position), or -1.
    static int findFirstOf(const TDesC8& text, int start, const std::vector<TDes8>& patterns);
    // The source's bytes [start, end) replace the destination, cut to its capacity.
    static void copyRange(TDes8& destination, int start, int end, const TDesC8& source);
    // Decimal digits to a number, unchecked, wrapping at 2^32.
    static uint32_t toNumber(const TDesC8& text);
    static int findByte(const TDesC8& text, int start, uint8_t byte);

protected:
    // Declared first, so that it goes last.
    std::unique_ptr<IYahooOwner> ownedOwner_;
    std::unique_ptr<CContactElement> contact_;
    std::unique_ptr<CLogElement> log_;
    IYahooOwner* owner_ = nullptr;
};
