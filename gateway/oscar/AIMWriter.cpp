/*
 * Builds OSCAR frames in fixed buffers, sends them through writerEngine, and holds state the
 * reader also uses: the group list, the visibility item id and the frame sequence. Each sender
 * sizes its payload and has startFrame or startSnacFrame check the fit and write the headers at
 * the current sequence. It then fills the payload after them and calls sendPacket, which advances
 * the sequence.
 */
#include "AIMWriter.h"

#include "ContactMap.h"
#include "EventSink.h"
#include "ItemIdDraw.h"
#include "OscarCodec.h"
#include "PacketDump.h"
#include "SocketEngine.h"

#include <string>
#include <unordered_set>
#include <utility>

namespace {

constexpr int kMaxFlapPayload = 0xFFFF;

// The log text buffer holds 1700 bytes; the dump stops a little before.
constexpr int kLogCapacity = 1700;
constexpr int kDumpStop = 1680;

// Typing notifications, then the ICQ server relay twice.
constexpr uint8_t kCapabilities[48] = {
    0x56, 0x3F, 0xC8, 0x09, 0x0B, 0x6F, 0x41, 0xBD, 0x9F, 0x79, 0x42, 0x26, 0x09, 0xDF, 0xA2, 0xF3,
    0x09, 0x46, 0x13, 0x49, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00,
    0x09, 0x46, 0x13, 0x49, 0x4C, 0x7F, 0x11, 0xD1, 0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00,
};

void appendText(TDes8& text, const char* s) {
    text.Append(TDes8(s));
}

} // namespace

CAIMWriter::CAIMWriter(const CTransportSettings& settings, IEventSink& manager)
    : settings_(settings), manager_(manager), contact_(settings.getNetworkId()), message_(contact_),
      log_(contact_) {
    log(" CAIMWriter::CAIMWriter() ");
}

CAIMWriter::~CAIMWriter() {
    log(" CAIMWriter::~CAIMWriter() ");
    writerEngine = nullptr;
}

// Plain Log events are dropped unless logWritten_ is set; other types always reach the manager
// through the one log_ element.
void CAIMWriter::log(std::string_view text, TrelinkEvent eventType) {
    if (!logWritten_ && eventType == TrelinkEvent::Log) {
        return;
    }
    log_.setText(std::string(text));
    log_.setEventType(eventType);
    manager_.meEventReceived(log_);
}

void CAIMWriter::setCookie(const TDesC8& cookie) {
    cookie_.Zero();
    cookie_.Append(cookie);
}

// The sequence advances on every call, even with no engine or a failed write; the result is true
// only when Write returns a non-negative value.
bool CAIMWriter::sendPacket(const TDesC8& frame, bool dump) {
    ++flapSequence;
    bool written = false;
    if (writerEngine) {
        written = writerEngine->Write(frame) >= 0;
        log("AIMWriter: data sended ");
    } else {
        log("AIMWriter: writerEngine=NULL ");
    }
    if (!logWritten_) {
        return written;
    }

    TFixedBuf8<kLogCapacity> text;
    // Frames under 16 bytes log no SNAC fields; bytes 7 and 9 hold the low bytes of the family and
    // the subtype.
    if (frame.Length() < 16) {
        appendText(text, " SEND PACKET: < 16 bytes");
    } else {
        appendText(text, "SEND PACKET:  SNAC Type:");
        text.AppendNum(getU8(7, frame), TDes8::Hex);
        appendText(text, " SNAC SubType:");
        text.AppendNum(getU8(9, frame), TDes8::Hex);
        appendText(text, " Length:");
        text.AppendNum(frame.Length(), TDes8::Decimal);
        if (dump) {
            text.Append(uint8_t{'\n'});
            appendDumpBytes(frame, text, kDumpStop);
        }
    }
    log(text.toString());
    return written;
}

// Refuses, with an ErrorLog, a negative payload, one over 16 bits, or a frame that would overflow
// the buffer; the length is set before the header is written into it.
bool CAIMWriter::startFrame(TDes8& frame, int channel, int payloadLength) {
    // The header's length field has 16 bits.
    if (payloadLength < 0 || payloadLength > kMaxFlapPayload ||
        kFlapHeaderSize + payloadLength > frame.MaxLength()) {
        log("AIMWriter: packet does not fit its buffer ", TrelinkEvent::ErrorLog);
        return false;
    }
    frame.SetLength(kFlapHeaderSize + payloadLength);
    putFlapHeader(channel, flapSequence, static_cast<uint32_t>(payloadLength), frame);
    return true;
}

bool CAIMWriter::startSnacFrame(TDes8& frame, int payloadLength, uint16_t family, uint16_t subtype,
                                uint32_t requestId) {
    if (!startFrame(frame, 2, payloadLength)) {
        return false;
    }
    putSnacHeader(kFlapHeaderSize, frame, family, subtype, 0, 0, requestId);
    return true;
}

void CAIMWriter::sendClose() {
    TFixedBuf8<6> frame;
    if (startFrame(frame, 4, 0)) {
        sendPacket(frame, false);
    }
}

void CAIMWriter::sendKeepAlive() {
    TFixedBuf8<10> frame;
    if (startFrame(frame, 5, 0)) {
        sendPacket(frame, false);
    }
}

void CAIMWriter::sendCapabilities() {
    TFixedBuf8<300> frame;
    // The capability bytes go in a TLV of type 5; with OSCAR's 10-byte SNAC header this gives 10 +
    // 4 + 48 = 62 bytes.
    const int payload = kSnacHeaderSize + 4 + static_cast<int>(sizeof kCapabilities);
    if (!startSnacFrame(frame, payload, 0x02, 0x04, 4)) {
        return;
    }
    int at = kFlapHeaderSize + kSnacHeaderSize;
    at += putU16(at, 0x0005, frame);
    at += putU16(at, static_cast<uint16_t>(sizeof kCapabilities), frame);
    putBytes(at, TDes8(kCapabilities, sizeof kCapabilities), frame);
    sendPacket(frame, false);
}

void CAIMWriter::sendBuddyListAdd(const TDesC8& name) {
    TFixedBuf8<120> frame;
    // The name length takes one byte, so a 7-byte name adds 8 bytes after the SNAC header;
    // startFrame refuses names that the 120-byte buffer cannot hold.
    if (!startSnacFrame(frame, kSnacHeaderSize + 1 + name.Length(), 0x03, 0x04, 0)) {
        return;
    }
    int at = kFlapHeaderSize + kSnacHeaderSize;
    at += putU8(at, static_cast<uint8_t>(name.Length()), frame);
    putBytes(at, name, frame);
    sendPacket(frame, false);
}

// The payload is name length 0, group 0, the item id cut to 16 bits, type 4 and data length 5,
// then TLV 0x00CA holding one mode byte: 2 + 2 + 2 + 2 + 2 + 5 = 15 bytes.
void CAIMWriter::sendPrivacyMode(uint32_t itemId, uint8_t mode, uint32_t requestId) {
    TFixedBuf8<100> frame;
    if (!startSnacFrame(frame, kSnacHeaderSize + 15, 0x13, 0x09, requestId)) {
        return;
    }
    int at = kFlapHeaderSize + kSnacHeaderSize;
    at += putU16(at, 0, frame); // no name
    at += putU16(at, 0, frame); // group id
    at += putU16(at, static_cast<uint16_t>(itemId), frame);
    at += putU16(at, 4, frame); // permit/deny settings
    at += putU16(at, 5, frame);
    at += putU16(at, 0x00CA, frame);
    at += putU16(at, 1, frame);
    putU8(at, mode, frame);
    sendPacket(frame, false);
}

void CAIMWriter::setDenyListMode() {
    // Uses the id that findVisibilityItem stored, which stays 0 until a roster reply holds the
    // item.
    sendPrivacyMode(visibilityItemId, 4, 0x20009);
}

// A linear search by the decimal group id string; it returns the first match as a pointer into
// groupList_, or nullptr.
CContactElement* CAIMWriter::findGroup(const std::string& groupId) {
    for (int i = 0; i < groupList_.GetSize(); ++i) {
        if (groupList_.GetAt(i).getGroupId() == groupId) {
            return &groupList_.GetAt(i);
        }
    }
    return nullptr;
}

void CAIMWriter::addGroupToList(const CContactElement& group) {
    if (!findGroup(group.getGroupId())) {
        groupList_.Add(group);
    }
}

// Every contact's item id counts, whatever its network; drawFreeItemId gets a predicate that
// reports those ids as taken.
uint16_t CAIMWriter::newBuddyItemId(const CContactMap& contacts) const {
    std::unordered_set<uint16_t> used;
    std::string key;
    CContactElement contact(settings_.getNetworkId());
    for (CContactMap::Position at = contacts.GetStartPosition(); at;) {
        contacts.GetNextAssoc(at, key, contact);
        used.insert(itemIdOf(contact.getItemId()));
    }
    return drawFreeItemId(random_, [&used](uint16_t id) { return used.contains(id); });
}

// Only groups of this writer's network count here, and their group ids are the values avoided.
uint16_t CAIMWriter::newGroupItemId() const {
    std::unordered_set<uint16_t> used;
    for (int i = 0; i < groupList_.GetSize(); ++i) {
        const CContactElement& group = groupList_.GetAt(i);
        if (group.getNetworkId() == settings_.getNetworkId()) {
            used.insert(itemIdOf(group.getGroupId()));
        }
    }
    return drawFreeItemId(random_, [&used](uint16_t id) { return used.contains(id); });
}
