// Buddy-arrived and buddy-departed notices.
#include "AIMReader.h"
#include "ByteReader.h"
#include "EventSink.h"
#include "OscarCodec.h"
#include "OscarText.h"
#include "OwnKindMarks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kIcqNameLimit = 50;

std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The screen name at offset 10; empty when it is not all there or longer than limit.
std::string noticeName(const TDesC8& snac, int limit) {
    CByteReader in(snac, kSnacHeaderSize);
    const int length = in.u8();
    if (!in.ok() || length > limit || !in.has(length)) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(snac.Ptr()) + in.position(),
                       static_cast<size_t>(length));
}

bool bytesAt(const TDesC8& snac, int at, const uint8_t* pattern, int count) {
    return at >= 0 && at + count <= snac.Length() && std::memcmp(snac.Ptr() + at, pattern, count) == 0;
}

bool ownKindCapabilityAt(const TDesC8& snac, int at) {
    if (!bytesAt(snac, at, kOwnKindCapabilityPrefix, 4) || at + 5 > snac.Length()) {
        return false;
    }
    const uint8_t fifth = snac.Ptr()[at + 4];
    return fifth == kOwnKindCapabilityFifth[0] || fifth == kOwnKindCapabilityFifth[1];
}

// Our own writer puts the mark in the direct-connection data (TLV 0x0C of the user info that
// follows the name), after the address, port, kind, version, cookie, two ports and one word.
constexpr uint16_t kDirectInfoTlv = 0x000C;
constexpr int kMarkerOffsetInDirectInfo = 23;

bool ownKindMarkerInDirectInfo(const TDesC8& snac, int userInfo) {
    CByteReader in(snac, userInfo);
    in.skip(2); // warning level
    const int count = in.u16();
    for (int n = 0; n < count && in.ok(); ++n) {
        CTlv tlv;
        if (!in.tlv(tlv)) {
            return false;
        }
        if (tlv.type == kDirectInfoTlv && tlv.length >= kMarkerOffsetInDirectInfo + 3) {
            return bytesAt(snac, tlv.valueOffset + kMarkerOffsetInDirectInfo, kOwnKindMarker, 3);
        }
    }
    return false;
}

// What an ICQ arrival is scanned for: the status TLV, the capability TLV (the capability four
// bytes on), the external address TLV and the direct-connection data after user class 0x50.
constexpr uint8_t kStatusTlv[4] = {0x00, 0x06, 0x00, 0x04};
constexpr uint8_t kCapabilityTlv[2] = {0x00, 0x0D};
constexpr uint8_t kExternalIpTlv[4] = {0x00, 0x0A, 0x00, 0x04};
constexpr uint8_t kDirectInfo[8] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x50, 0x00, 0x0C};
constexpr int kCapabilityLookBehind = 4;

// Places tested at once: the first three bytes of the TLV patterns (a zero, the type's low byte,
// a zero) and of the capability (the TLV type four bytes back, the capability's first byte),
// compared for 16 places in one go. Testing the block at i reads bytes i - 4 to i + 17.
constexpr int kScanBlock = 16;
constexpr int kBlockReach = kScanBlock + 2;
using ByteBlock = uint8_t __attribute__((vector_size(kScanBlock)));

ByteBlock blockAt(const uint8_t* at) {
    ByteBlock block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// A bit for each place whose byte in the block is all ones, the first place in bit 0.
uint32_t placesOf(ByteBlock found) {
#if defined(__SSE2__)
    using SignedBlock = char __attribute__((vector_size(kScanBlock)));
    return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<SignedBlock&>(found))) & 0xFFFFu;
#else
    uint8_t hits[kScanBlock];
    std::memcpy(hits, &found, sizeof hits);
    uint32_t places = 0;
    for (int k = 0; k < kScanBlock; ++k) {
        places |= uint32_t{hits[k] & 1u} << k;
    }
    return places;
#endif
}

// Which of the places i .. i + 15 may start a pattern, as a bit for each, the place i in bit 0.
uint32_t patternStarts(const uint8_t* p, int i) {
    static_assert(kStatusTlv[0] == 0 && kExternalIpTlv[0] == 0 && kDirectInfo[0] == 0 &&
                  kCapabilityTlv[0] == 0);
    static_assert(kStatusTlv[2] == 0 && kExternalIpTlv[2] == 0 && kDirectInfo[2] == 0);
    const ByteBlock first = blockAt(p + i);
    const ByteBlock second = blockAt(p + i + 1);
    const ByteBlock third = blockAt(p + i + 2);
    const ByteBlock capabilityFirst = blockAt(p + i - kCapabilityLookBehind);
    const ByteBlock capabilitySecond = blockAt(p + i - kCapabilityLookBehind + 1);
    const auto found =
        ((first == 0) & (third == 0) &
         ((second == kStatusTlv[1]) | (second == kExternalIpTlv[1]) | (second == kDirectInfo[1]))) |
        ((capabilityFirst == 0) & (capabilitySecond == kCapabilityTlv[1]) &
         (first == kOwnKindCapabilityPrefix[0]));
    return placesOf(reinterpret_cast<const ByteBlock&>(found));
}

// The decimal digits of every byte value, for the dotted addresses of arrivals.
struct ByteDigits {
    char text[3];
    uint8_t count;
};

constexpr std::array<ByteDigits, 256> kByteDigits = [] {
    std::array<ByteDigits, 256> table{};
    for (int value = 0; value < 256; ++value) {
        ByteDigits& digits = table[static_cast<size_t>(value)];
        int n = 0;
        if (value >= 100) {
            digits.text[n++] = static_cast<char>('0' + value / 100);
        }
        if (value >= 10) {
            digits.text[n++] = static_cast<char>('0' + value / 10 % 10);
        }
        digits.text[n++] = static_cast<char>('0' + value % 10);
        digits.count = static_cast<uint8_t>(n);
    }
    return table;
}();

// The four bytes at as a dotted address.
std::string dotted(const uint8_t* at) {
    // Built in place from the table: every arrival with direct-connection data gives one or two.
    char text[16];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const ByteDigits& digits = kByteDigits[at[k]];
        std::memcpy(text + n, digits.text, sizeof digits.text);
        n += digits.count;
        text[n++] = '.';
    }
    return std::string(text, static_cast<size_t>(n - 1));
}

} // namespace

void CAIMReader::analyzeReceivedOffLineStatus() {
    contact_.Clear();
    contact_.setStatus(0);
    contact_.setEventType(TrelinkEvent::StatusChanged);
    const std::string name = noticeName(packet_.payload(), 255);
    if (name.empty()) {
        log("CAIMReader::analyzeReceivedOffLineStatus()#2 ERROR");
        return;
    }
    contact_.setNick(name);
    contact_.setContactId(screenNameId(name));
    if (logWritten_) {
        log("CAIMReader::analyzeReceivedOffLineStatus()#1\n id='" + contact_.getContactId() + "'");
    }
    raise(contact_);
}

void CAIMReader::recordOwnKindUser(bool quiet) {
    if (!quiet) {
        log("CAIMReader::analyzeReceivedOnLineStatus()#4");
        log("Added OB+ User");
    }
    noteOrbiUser(contact_);
    if (!quiet) {
        log("CAIMReader::analyzeReceivedOnLineStatus()#4.1");
    }
}

void CAIMReader::recordMarkedUser() {
    log("CAIMReader::analyzeReceivedOnLineStatus()# found new OB+ user 1.0 ");
    log("Added new  OB+ User");
    noteOrbiUser(contact_);
    log("CAIMReader::analyzeReceivedOnLineStatus()# found new OB+ user 1.1 ");
}

void CAIMReader::analyzeReceivedOnLineStatus() {
    const TDesC8& snac = packet_.payload();
    contact_.Clear();
    contact_.setStatus(1);
    contact_.setEventType(TrelinkEvent::StatusChanged);
    const int networkId = settings_.getNetworkId();
    if (isNetwork(networkId, TrelinkNetwork::Icq)) {
        const std::string name = noticeName(snac, kIcqNameLimit);
        if (name.empty()) {
            return;
        }
        contact_.setNick(name);
        contact_.setContactId(lowerCase(name));
        if (logWritten_) {
            log("CAIMReader::analyzeReceivedOnLineStatus()#1.0 \n uin: " + contact_.getContactId());
        }
        readIcqPresence(snac, kSnacHeaderSize + 1 + static_cast<int>(name.size()));
        log("CAIMReader::analyzeReceivedOnLineStatus()#7");
        raise(contact_);
        log("CAIMReader::analyzeReceivedOnLineStatus()#8");
    } else if (isNetwork(networkId, TrelinkNetwork::Aim)) {
        contact_.setContactId(screenNameId(noticeName(snac, 255)));
        const std::string line = logWritten_ ? " Received online status from AOL transport.\n User Id='" +
                                                   contact_.getContactId() + "'"
                                             : std::string();
        log(line);
        // The capability TLV's type four bytes back is tested first, in place.
        const uint8_t* p = snac.Ptr();
        static_assert(kSnacHeaderSize >= kCapabilityLookBehind);
        for (int i = kSnacHeaderSize; i < snac.Length() - 5; ++i) {
            if (p[i - kCapabilityLookBehind + 1] == kCapabilityTlv[1] &&
                p[i - kCapabilityLookBehind] == kCapabilityTlv[0] && ownKindCapabilityAt(snac, i)) {
                recordOwnKindUser(true);
            }
        }
        if (ownKindMarkerInDirectInfo(snac, kSnacHeaderSize + 1 + getU8(kSnacHeaderSize, snac))) {
            recordMarkedUser();
        }
        log(line);
        raise(contact_);
    }
}

CContactElement* CAIMReader::arrivalContact() {
    if (!arrivalLookedUp_) {
        arrivalLookedUp_ = true;
        arrivalContact_ = storedContact(0, contact_.getContactId());
    }
    return retired_ ? nullptr : arrivalContact_;
}

void CAIMReader::readIcqPresence(const TDesC8& snac, int from) {
    // The contact is looked up once per arrival, when a place first needs it.
    arrivalLookedUp_ = false;
    arrivalContact_ = nullptr;
    const int length = snac.Length();
    const uint8_t* p = snac.Ptr();
    const int end = length - 5;
    // The places are taken in order, a block at a time; only those where a pattern may start are
    // looked at closer. A block whose bytes would run past the payload is tested where it ends
    // with the payload, its places before the block's own shifted out. Payloads too short for a
    // block are read place by place.
    int i = from;
    for (; i < end; i += kScanBlock) {
        const int back = std::max(0, i + kBlockReach - length);
        if (i - back < kCapabilityLookBehind) {
            break;
        }
        for (uint32_t places = patternStarts(p, i - back) >> back; places != 0; places &= places - 1) {
            const int place = i + std::countr_zero(places);
            if (place < end) {
                readIcqPresenceAt(snac, place);
            }
        }
    }
    for (; i < end; ++i) {
        readIcqPresenceAt(snac, i);
    }
    if (ownKindMarkerInDirectInfo(snac, from)) {
        recordMarkedUser();
    }
}

void CAIMReader::readIcqPresenceAt(const TDesC8& snac, int i) {
    const int length = snac.Length();
    const uint8_t* p = snac.Ptr();
    // Every pattern starts with a zero byte, at the place or four bytes before it.
    if (p[i] != 0 && (i < kCapabilityLookBehind || p[i - kCapabilityLookBehind] != 0)) {
        return;
    }
    if (i + 7 < length && bytesAt(snac, i, kStatusTlv, 4)) {
        contact_.setStatus(mapServerStatus(getU16(i + 6, snac)));
    }
    if (i >= kCapabilityLookBehind && i + 5 < length &&
        bytesAt(snac, i - kCapabilityLookBehind, kCapabilityTlv, 2) && ownKindCapabilityAt(snac, i)) {
        recordOwnKindUser(false);
    }
    if (i + 7 < length && bytesAt(snac, i, kExternalIpTlv, 4) && p[i + 4] != 0) {
        if (CContactElement* stored = arrivalContact()) {
            std::string address = dotted(p + i + 4);
            if (logWritten_) {
                log("Received External Direct IP. \nDirect IP:" + address);
            }
            stored->setExternalIp(std::move(address));
        }
    }
    if (i + 25 < length && bytesAt(snac, i, kDirectInfo, 8)) {
        const int value = i + 10;
        const int port = getU16(value + 6, snac);
        if (CContactElement* stored = arrivalContact()) {
            if (logWritten_) {
                log("Received Direct Info. \nDirect IP:" + dotted(p + value) +
                    "Direct Port:" + std::to_string(port));
            }
            stored->setDirectCookie(TDes8::View(p + i + 21, 4));
            stored->setDirectPort(port);
            if (stored->getExternalIp().empty()) {
                stored->setExternalIp(dotted(p + value));
            }
        }
    }
}
