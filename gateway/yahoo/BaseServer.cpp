/*
 * Implements the shared base of the Yahoo classes. The constructors give each object a contact
 * element and a log element built on it. Log text is raised through the owner as a log event. The
 * static helpers search and copy byte ranges, clamping positions to the descriptors' lengths.
 */
#include "BaseServer.h"

#include "TextHelpers.h"
#include "YahooOwner.h"

#include <algorithm>
#include <cstring>

// With no network and no owner, every printLog call stays silent until an owner is set.
BaseServer::BaseServer() : BaseServer(0, nullptr) {}

// log_ is built on *contact_, which works because contact_ is declared, and so initialised, first.
BaseServer::BaseServer(int networkId, IYahooOwner* owner)
    : contact_(std::make_unique<CContactElement>(networkId)), log_(std::make_unique<CLogElement>(*contact_)),
      owner_(owner) {}

BaseServer::~BaseServer() {
    // This runs before the members are destroyed, so an adopted owner still receives the line.
    printLog("BaseServer Closed");
}

void BaseServer::adoptOwner(std::unique_ptr<IYahooOwner> owner) {
    // Any previously adopted owner is destroyed here; owner_ then points at the new one.
    ownedOwner_ = std::move(owner);
    owner_ = ownedOwner_.get();
}

void BaseServer::printLog(const TDesC8& text) {
    if (!owner_) {
        return;
    }
    TFixedBuf8<kLogLimit> buffer;
    buffer.Append(text);
    log_->setText(buffer.toString());
    log_->setEventType(TrelinkEvent::Log);
    owner_->meEventReceived(*log_);
}

void BaseServer::printLog(const std::string& text) {
    if (!owner_) {
        return;
    }
    printLog(stringToDes8(text));
}

void BaseServer::printNumber(int value) {
    if (owner_) {
        printLog(std::to_string(value));
    }
}

int BaseServer::compareBytes(const TDesC8& a, const TDesC8& b, int n) {
    // n is cut to both lengths and raised to at least zero, so an overlong or negative n compares
    // only what exists, and two empty inputs give 0.
    n = std::max(0, std::min({n, a.Length(), b.Length()}));
    const int r = n == 0 ? 0 : std::memcmp(a.Ptr(), b.Ptr(), static_cast<size_t>(n));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int BaseServer::findPattern(const TDesC8& pattern, int start, const TDesC8& text) {
    const int n = pattern.Length();
    // An empty pattern matches at max(start, 0) as long as that is at most the text's length:
    // start 3 in a 5-byte text returns 3, and start 6 returns -1.
    for (int p = std::max(start, 0); p + n - 1 < text.Length(); ++p) {
        if (n == 0 || std::memcmp(text.Ptr() + p, pattern.Ptr(), static_cast<size_t>(n)) == 0) {
            return p;
        }
    }
    return -1;
}

int BaseServer::findFirstOf(const TDesC8& text, int start, const std::vector<TDes8>& patterns) {
    const int length = text.Length();
    for (int p = std::max(start, 0); p < length; ++p) {
        for (const TDes8& pattern : patterns) {
            const int n = pattern.Length();
            // Testing the first byte first skips memcmp at most positions; the length test demands
            // at least one byte after the match.
            if (n > 0 && text[p] == pattern[0] && length - p - 1 >= n &&
                std::memcmp(text.Ptr() + p, pattern.Ptr(), static_cast<size_t>(n)) == 0) {
                return p;
            }
        }
    }
    return -1;
}

void BaseServer::copyRange(TDes8& destination, int start, int end, const TDesC8& source) {
    // Both ends are clamped, and an end before start becomes start, so start 5 with end 3 copies
    // nothing and leaves the destination empty.
    start = std::clamp(start, 0, source.Length());
    end = std::clamp(end, start, source.Length());
    const int n = std::min({end - start, kRangeLimit, destination.MaxLength()});
    destination.Copy(source.Ptr() + start, n);
}

uint32_t BaseServer::toNumber(const TDesC8& text) {
    uint32_t value = 0;
    for (int i = 0; i < text.Length(); ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    return value;
}

int BaseServer::findByte(const TDesC8& text, int start, uint8_t byte) {
    for (int p = std::max(start, 0); p < text.Length(); ++p) {
        if (text[p] == byte) {
            return p;
        }
    }
    return -1;
}
