// ICQ meta requests: offline messages and white-pages searches.
#include "AIMWriter.h"
#include "FrameCursor.h"
#include "UserInfoElement.h"

#include <cstdlib>

namespace {

// The two request ids tell apart the offline-message fetch and the delete, which sendOfflineRecord
// builds in one frame shape and which differ only in this id and the record type.
constexpr uint32_t kOfflineRequestId = 0x00020001;
constexpr uint32_t kOfflineDeleteId = 0x00020002;
constexpr uint16_t kOfflineRequest = 0x003C;
constexpr uint16_t kOfflineDelete = 0x003E;
// The byte-wide length fields hold N + 19 at most.
constexpr int kSearchTextLimit = 61;

TDes8 textOf(const std::string& text) {
    return TDes8(text, static_cast<int>(text.size()));
}

} // namespace

void CAIMWriter::sendOfflineRecord(uint32_t requestId, uint16_t recordType) {
    TFixedBuf8<100> frame;
    if (!startSnacFrame(frame, 24, 0x15, 0x02, requestId)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    // TLV 1 of length 10 counts what follows: the 2-byte little-endian 8, the 4-byte login number,
    // the 2-byte record type and the 2-byte sequence. The inner 8 counts the last three (4 + 2 +
    // 2).
    out.u16(1);
    out.u16(10);
    out.u16le(8);
    out.u32le(parseUInt(textOf(settings_.getLogin())));
    out.u16le(recordType);
    // The current flapSequence goes in, cut to its low 16 bits.
    out.u16(static_cast<uint16_t>(flapSequence));
    sendPacket(frame, false);
}

void CAIMWriter::requestOfflineMessages() {
    sendOfflineRecord(kOfflineRequestId, kOfflineRequest);
}

void CAIMWriter::deleteOfflineMessages() {
    sendOfflineRecord(kOfflineDeleteId, kOfflineDelete);
}

// Every length field follows from the text length n. For n = 5 the TLV length is 24 (n + 19), the
// inner length is 22 (n + 17, everything after itself), the search TLV length is 8 (n + 3), and
// the text's own length is 6 (n + 1, counting the closing zero byte).
void CAIMWriter::sendSearch(uint16_t sequence, uint16_t subtype, uint16_t tlvType, const TDesC8& text) {
    if (text.Length() > kSearchTextLimit) {
        log("CAIMWriter: search text too long, request not sent ", TrelinkEvent::ErrorLog);
        return;
    }
    const int n = text.Length();
    TFixedBuf8<100> frame;
    if (!startSnacFrame(frame, 33 + n, 0x15, 0x02, 2)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u16(1);
    out.u16(static_cast<uint16_t>(n + 19));
    out.u16le(static_cast<uint16_t>(n + 17));
    // strtoul reads the leading decimal digits of the login, so a login that does not start with
    // digits gives 0.
    out.u32le(static_cast<uint32_t>(std::strtoul(settings_.getLogin().c_str(), nullptr, 10)));
    out.u16le(0x07D0);
    out.u16(sequence);
    out.u16le(subtype);
    out.u16le(tlvType);
    out.u16le(static_cast<uint16_t>(n + 3));
    out.u16le(static_cast<uint16_t>(n + 1));
    out.bytes(text);
    out.u8(0);
    sendPacket(frame, false);
}

void CAIMWriter::searchByNick(const CContactElement& contact) {
    sendSearch(0x5555, 0x055F, 0x0154, textOf(contact.getNick()));
}

void CAIMWriter::searchByEmail(const CUserInfoElement& user) {
    sendSearch(0x4444, 0x0573, 0x015E, textOf(user.getEmail()));
}
