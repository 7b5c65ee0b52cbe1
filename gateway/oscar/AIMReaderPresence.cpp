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
#include <string_view>
#include <utility>

namespace {

constexpr int kIcqNameLimit = 50;
// What a one-byte length can announce.
constexpr int kNoticeNameLimit = 255;

// The screen name at offset 10, where it lies in the notice; empty when it is not all there or
// longer than limit.
std::string_view noticeName(const TDesC8& snac, int limit) {
    CByteReader in(snac, kSnacHeaderSize);
    const int length = in.u8();
    if (!in.ok() || length > limit || !in.has(length)) {
        return {};
    }
    return std::string_view(reinterpret_cast<const char*>(snac.Ptr()) + in.position(),
                            static_cast<size_t>(length));
}

// Whether the whole pattern lies at the place; its size is known here, so the compare is inline.
template <size_t N>
bool bytesAt(const TDesC8& snac, int at, const uint8_t (&pattern)[N]) {
    constexpr int count = static_cast<int>(N);
    return at >= 0 && at + count <= snac.Length() && std::memcmp(snac.Ptr() + at, pattern, N) == 0;
}

bool ownKindCapabilityAt(const TDesC8& snac, int at) {
    if (!bytesAt(snac, at, kOwnKindCapabilityPrefix) || at + 5 > snac.Length()) {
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
            return bytesAt(snac, tlv.valueOffset + kMarkerOffsetInDirectInfo, kOwnKindMarker);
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

// Places tested at once: the first four bytes of the TLV patterns and the capability's first
// byte (its TLV type four bytes back is left to the closer look), compared for a block of places
// in one go: 16, or 32 where the processor has 32-byte vectors. Testing the block at i reads
// bytes i to i + width + 2.
constexpr int kScanBlock = 16;
constexpr int kWideScanBlock = 32;
constexpr int kBlockOverhang = 3;
using ByteBlock = uint8_t __attribute__((vector_size(kScanBlock)));
using WideByteBlock = uint8_t __attribute__((vector_size(kWideScanBlock)));

// Where a pattern may start among the places i .. i + width - 1: all ones for each such place.
template <typename Block>
[[gnu::always_inline]] inline void markPatternStarts(const uint8_t* p, int i, Block& found) {
    static_assert(kStatusTlv[0] == 0 && kExternalIpTlv[0] == 0 && kDirectInfo[0] == 0 &&
                  kCapabilityTlv[0] == 0);
    static_assert(kStatusTlv[2] == 0 && kExternalIpTlv[2] == 0 && kDirectInfo[2] == 0);
    Block first;
    Block second;
    Block third;
    Block fourth;
    std::memcpy(&first, p + i, sizeof first);
    std::memcpy(&second, p + i + 1, sizeof second);
    std::memcpy(&third, p + i + 2, sizeof third);
    std::memcpy(&fourth, p + i + 3, sizeof fourth);
    found = reinterpret_cast<Block>(((first == 0) & (third == 0) &
                                     (((second == kStatusTlv[1]) & (fourth == kStatusTlv[3])) |
                                      ((second == kExternalIpTlv[1]) & (fourth == kExternalIpTlv[3])) |
                                      ((second == kDirectInfo[1]) & (fourth == kDirectInfo[3])))) |
                                    (first == kOwnKindCapabilityPrefix[0]));
}

// Which of the places i .. i + 15 may start a pattern, as a bit for each, the place i in bit 0.
uint32_t patternStarts(const uint8_t* p, int i) {
    ByteBlock found;
    markPatternStarts(p, i, found);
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

// The places from..end - 1 a block of width at a time, in order; visit is called for each place
// where a pattern may start. A block whose bytes would run past the payload is tested where it
// ends with the payload, its places before the block's own shifted out. Returns the first place
// not scanned: payloads too short for a block are left to the caller, to be read place by place.
template <int Width, typename Visit>
int scanPatternStarts(const uint8_t* p, int from, int length, uint32_t (*starts)(const uint8_t*, int),
                      Visit visit) {
    const int end = length - 5;
    int i = from;
    for (; i < end; i += Width) {
        const int back = std::max(0, i + Width + kBlockOverhang - length);
        if (i - back < 0) {
            break;
        }
        for (uint32_t places = starts(p, i - back) >> back; places != 0; places &= places - 1) {
            const int place = i + std::countr_zero(places);
            if (place < end) {
                visit(place);
            }
        }
    }
    return i;
}

// The same for the places i .. i + 31, in one test where the processor has 32-byte vectors.
#if defined(__x86_64__)
__attribute__((target("avx2"))) uint32_t widePatternStarts(const uint8_t* p, int i) {
    WideByteBlock found;
    markPatternStarts(p, i, found);
    using SignedBlock = char __attribute__((vector_size(kWideScanBlock)));
    return static_cast<uint32_t>(__builtin_ia32_pmovmskb256(reinterpret_cast<SignedBlock&>(found)));
}

bool hasWideBlocks() {
    return __builtin_cpu_supports("avx2");
}
#else
uint32_t widePatternStarts(const uint8_t* p, int i) {
    return patternStarts(p, i) | patternStarts(p, i + kScanBlock) << kScanBlock;
}

bool hasWideBlocks() {
    return false;
}
#endif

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

// The four bytes at as a dotted address, built in place from the table: every arrival with
// direct-connection data gives one or two.
class DottedAddress {
public:
    explicit DottedAddress(const uint8_t* at) {
        for (int k = 0; k < 4; ++k) {
            const ByteDigits& digits = kByteDigits[at[k]];
            std::memcpy(text_ + length_, digits.text, sizeof digits.text);
            length_ += digits.count;
            text_[length_++] = '.';
        }
        --length_;
    }
    std::string_view view() const { return std::string_view(text_, static_cast<size_t>(length_)); }
    std::string text() const { return std::string(view()); }

private:
    char text_[16];
    int length_ = 0;
};

} // namespace

void CAIMReader::analyzeReceivedOffLineStatus() {
    contact_.Clear();
    contact_.setStatus(0);
    contact_.setEventType(TrelinkEvent::StatusChanged);
    const std::string_view name = noticeName(packet_.payload(), kNoticeNameLimit);
    if (name.empty()) {
        log("CAIMReader::analyzeReceivedOffLineStatus()#2 ERROR");
        return;
    }
    contact_.setNick(name);
    char id[kNoticeNameLimit];
    contact_.setContactId(screenNameIdInto(name, id));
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
        const std::string_view name = noticeName(snac, kIcqNameLimit);
        if (name.empty()) {
            return;
        }
        contact_.setNick(name);
        char id[kIcqNameLimit];
        contact_.setContactId(lowerCaseInto(name, id));
        if (logWritten_) {
            log("CAIMReader::analyzeReceivedOnLineStatus()#1.0 \n uin: " + contact_.getContactId());
        }
        readIcqPresence(snac, kSnacHeaderSize + 1 + static_cast<int>(name.size()));
        log("CAIMReader::analyzeReceivedOnLineStatus()#7");
        raise(contact_);
        log("CAIMReader::analyzeReceivedOnLineStatus()#8");
    } else if (isNetwork(networkId, TrelinkNetwork::Aim)) {
        char id[kNoticeNameLimit];
        contact_.setContactId(screenNameIdInto(noticeName(snac, kNoticeNameLimit), id));
        const std::string line = logWritten_ ? " Received online status from AOL transport.\n User Id='" +
                                                   contact_.getContactId() + "'"
                                             : std::string();
        log(line);
        // Only a place that holds the capability's first byte can start it: those are found in
        // one search each, then the capability TLV's type four bytes back is tested in place.
        const uint8_t* p = snac.Ptr();
        const int end = snac.Length() - 5;
        static_assert(kSnacHeaderSize >= kCapabilityLookBehind);
        for (int i = kSnacHeaderSize; i < end; ++i) {
            const auto* first = static_cast<const uint8_t*>(
                std::memchr(p + i, kOwnKindCapabilityPrefix[0], static_cast<size_t>(end - i)));
            if (first == nullptr) {
                break;
            }
            i = static_cast<int>(first - p);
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
    const int end = length - 5;
    // Only the places where a pattern may start are looked at closer.
    const auto visit = [&](int place) { readIcqPresenceAt(snac, place); };
    int i = hasWideBlocks()
                ? scanPatternStarts<kWideScanBlock>(snac.Ptr(), from, length, widePatternStarts, visit)
                : scanPatternStarts<kScanBlock>(snac.Ptr(), from, length, patternStarts, visit);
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
    // The TLV patterns start with a zero byte and differ in the second, the capability starts
    // with another byte: a place starts one of them at most.
    if (p[i] != 0) {
        if (i >= kCapabilityLookBehind && i + 5 < length &&
            bytesAt(snac, i - kCapabilityLookBehind, kCapabilityTlv) && ownKindCapabilityAt(snac, i)) {
            recordOwnKindUser(false);
        }
        return;
    }
    switch (p[i + 1]) {
    case kStatusTlv[1]:
        if (i + 7 < length && bytesAt(snac, i, kStatusTlv)) {
            contact_.setStatus(mapServerStatus(getU16(i + 6, snac)));
        }
        return;
    case kExternalIpTlv[1]:
        if (i + 7 < length && bytesAt(snac, i, kExternalIpTlv) && p[i + 4] != 0) {
            if (CContactElement* stored = arrivalContact()) {
                const DottedAddress address(p + i + 4);
                if (logWritten_) {
                    log("Received External Direct IP. \nDirect IP:" + address.text());
                }
                stored->setExternalIp(address.view());
            }
        }
        return;
    case kDirectInfo[1]:
        if (i + 25 < length && bytesAt(snac, i, kDirectInfo)) {
            const int value = i + 10;
            const int port = getU16(value + 6, snac);
            if (CContactElement* stored = arrivalContact()) {
                if (logWritten_) {
                    log("Received Direct Info. \nDirect IP:" + DottedAddress(p + value).text() +
                        "Direct Port:" + std::to_string(port));
                }
                stored->setDirectCookie(p + i + 21, 4);
                stored->setDirectPort(port);
                if (stored->getExternalIp().empty()) {
                    stored->setExternalIp(DottedAddress(p + value).view());
                }
            }
        }
        return;
    default:
        return;
    }
}
