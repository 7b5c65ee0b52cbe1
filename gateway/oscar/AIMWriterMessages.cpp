// Outgoing instant messages and the ICQ acknowledgement of received ones.
#include "AIMWriter.h"
#include "FrameCursor.h"
#include "OscarCharset.h"
#include "TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int kMessageFrameCapacity = 1600;
// Large enough for a file part of 2048 data bytes.
constexpr int kChannel1FrameCapacity = 2248;
// The fixed fields of a channel-1 message, SNAC header included, and an empty TLV.
constexpr int kChannel1FixedPayload = 45;
constexpr int kEmptyTlvSize = 4;
// FLAP header and the fixed fields of a channel-1 message that asks for its acknowledgement.
constexpr int kMessageOverhead = kFlapHeaderSize + kChannel1FixedPayload + kEmptyTlvSize;
// A cookie still awaited is drawn again, a few times at most: two awaited ones alike take 2^30
// draws.
constexpr int kCookieDraws = 8;

uint64_t cookieOf(uint32_t first, uint32_t second) {
    return static_cast<uint64_t>(first) << 32 | second;
}

TDes8 textOf(const std::string& text) {
    return TDes8(text, static_cast<int>(text.size()));
}

} // namespace

std::optional<std::vector<OscarSentPiece>> CAIMWriter::sendMessage(const CMessageElement& message) {
    const TDes8 contactId = textOf(message.getContact().getContactId());
    const int room = std::min(kMessageFrameCapacity - kMessageOverhead - contactId.Length(), kOscarTextLimit);
    // A long text goes out as several messages, each of which the peer takes whole.
    std::vector<OscarOutgoingText> pieces = oscarTextPieces(message.getText(), room);
    if (pieces.empty() && !message.getText().empty()) {
        log("CAIMWriter::sendMessage(): no room for the text, message not sent ", TrelinkEvent::ErrorLog);
        return std::nullopt;
    }
    if (pieces.empty()) {
        pieces.push_back({});
    }
    std::vector<OscarSentPiece> sent;
    bool written = true;
    for (const OscarOutgoingText& piece : pieces) {
        const std::optional<OscarSentPiece> one =
            sendChannel1Text(contactId, textOf(piece.bytes), static_cast<uint16_t>(piece.charset), true);
        written = one.has_value() && written;
        if (one) {
            sent.push_back(*one);
        }
    }
    if (!written) {
        return std::nullopt;
    }
    return sent;
}

void CAIMWriter::sendIM2IMFTMessage(const CContactElement& contact, const TDesC8& message) {
    log("CAIMWriter::sendIM2IMFTMessage()# ");
    const std::string id = contact.getContactId();
    sendChannel1Text(textOf(id), message, 0, false);
    log("CAIMWriter::sendIM2IMFTMessage()#2 ");
}

std::optional<OscarSentPiece> CAIMWriter::sendChannel1Text(const TDesC8& contactId, const TDesC8& text,
                                                           uint16_t charset, bool acknowledged) {
    ++requestId_;
    uint32_t first = 0;
    for (int draw = 0; draw < kCookieDraws; ++draw) {
        first = random_() & 0x7FFF;
        messageCookie_ = random_() & 0x7FFF;
        if (!cookieTaken_ || !cookieTaken_(cookieOf(first, messageCookie_))) {
            break;
        }
    }

    TFixedBuf8<kChannel1FrameCapacity> frame;
    const int payload =
        kChannel1FixedPayload + (acknowledged ? kEmptyTlvSize : 0) + contactId.Length() + text.Length();
    if (!startSnacFrame(frame, payload, 0x04, 0x06, requestId_)) {
        return std::nullopt;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u32(first);
    out.u32(messageCookie_);
    out.u16(1); // channel
    out.u8(static_cast<uint8_t>(contactId.Length()));
    out.bytes(contactId);
    out.u16(0x0002);
    out.u16(static_cast<uint16_t>(text.Length() + 16));
    out.u32(0x05010004); // capability fragment of 4 bytes
    out.u32(0x01020101);
    out.u16(0x0101); // text fragment
    out.u16(static_cast<uint16_t>(text.Length() + 4));
    out.u16(charset);
    out.u16(0); // subset
    out.bytes(text);
    if (acknowledged) {
        out.u32(0x00030000); // answer with the acknowledgement (4/0C)
    }
    out.u32(0x00060000); // keep the message while the buddy is offline
    if (!sendPacket(frame, false)) {
        return std::nullopt;
    }
    return OscarSentPiece{requestId_, cookieOf(first, messageCookie_)};
}

void CAIMWriter::sendMessageAck(const CContactElement& contact, const TDesC8& text, const TDesC8& cookie,
                                uint16_t sequence) {
    if (settings_.getNetworkId() != 0) {
        return;
    }
    ++type2Sequence_;
    const TDes8 contactId = stringView8(contact.getContactId());
    const int payload = kAckFixedPayload + contactId.Length() + text.Length();
    // One goes out for every channel-2 message received: built in the writer's own buffer, which
    // holds the longest text the reader takes; every byte of the frame is written below.
    TDes8 spill;
    TDes8& frame = kFlapHeaderSize + payload <= ackFrame_.MaxLength()
                       ? ackFrame_
                       : (spill = sizedBuffer(kFlapHeaderSize + payload));
    if (!startSnacFrame(frame, payload, 0x04, 0x0B, 0)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    // The message's cookie, zeros where it is shorter.
    uint8_t cookieBytes[8] = {};
    if (cookie.Length() > 0) {
        std::memcpy(cookieBytes, cookie.Ptr(), static_cast<size_t>(std::min(cookie.Length(), 8)));
    }
    out.bytes(cookieBytes, 8);
    out.u16(2); // channel
    out.u8(static_cast<uint8_t>(contactId.Length()));
    out.bytes(contactId);
    out.u16(3); // reason
    out.u16le(27);
    out.u16le(8); // protocol version
    for (int i = 0; i < 4; ++i) {
        out.u32(0);
    }
    out.bytes(reinterpret_cast<const uint8_t*>("\x00\x00\x03\x00\x00\x00\x00"), 7);
    out.u16le(sequence);
    out.u16le(14);
    out.u16le(sequence);
    for (int i = 0; i < 3; ++i) {
        out.u32(0);
    }
    out.u32(0x01000400); // plain text, flags, status
    out.u16(0);
    out.u16le(static_cast<uint16_t>(text.Length() + 1));
    out.bytes(text);
    out.u8(0);
    out.u32(0);          // text colour
    out.u32(0xFFFFFF00); // background colour
    sendPacket(frame, false);
}
