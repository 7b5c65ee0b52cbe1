// Incoming instant messages: channel-1 texts, channel-2 rendezvous texts and channel-4 messages;
// and the server's answers about the messages we send.
#include "AIMNetworkLink.h"
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ByteReader.h"
#include "EventSink.h"
#include "HtmlEntities.h"
#include "IM2IMFTMarker.h"
#include "IM2IMFTServer.h"
#include "OscarCharset.h"
#include "OscarCodec.h"
#include "OscarText.h"
#include "PacketDump.h"
#include "TextHelpers.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

// A longer sender name is replaced by an empty one. The value also sizes the id buffer in
// prepareSender.
constexpr int kSenderNameLimit = 80;
// Fragment 3000 gives 2996 bytes, which is over kRawTextLimit, so it is cut to kRawTextCut (2048).
// Fragment 2151 gives 2147 bytes and stays whole.
constexpr int kRawTextLimit = 2147;
constexpr int kRawTextCut = 2048;
constexpr int kTextLimit = kOscarTextLimit;

const char kTextNotHeld[] =
    "CAIMReader::analyzeReceivedMessage()= text runs past the packet, message dropped ";

// n bytes at the reader's position, in place, or false when the packet lacks them.
bool takeText(CByteReader& in, int n, TDes8& text) {
    // A negative n, as from a fragment under 4 or a zero length word, is refused before the reader
    // is asked.
    return n >= 0 && in.view(n, text);
}

} // namespace

// Reads the cookie and the sender name, then walks the TLVs to the first one of type 2 or 5 and
// hands the packet on by that type.
void CAIMReader::analyzeReceivedMessage() {
    const TDesC8& snac = packet_.payload();
    message_.stampTime();
    if (logWritten_) {
        manager_.PrintLog("CAIMReader::analyzeReceivedMessage()");
        TFixedBuf8<4000> dump;
        dumpPacket(snac, dump);
        manager_.PrintLog(dump.toString());
    }

    CByteReader in(snac, kSnacHeaderSize);
    TDes8 cookie;
    in.view(8, cookie);
    in.u16(); // channel: the TLVs tell
    const int nameLength = in.u8();
    if (in.has(nameLength) && nameLength <= kSenderNameLimit) {
        in.view(nameLength, senderName_);
    } else {
        // The name's bytes are still skipped, so the reads that follow stay in line with the
        // packet.
        senderName_.SetView(nullptr, 0);
        in.skip(nameLength);
    }
    in.u16(); // warning level
    in.u16(); // user-info TLV count: the scan below does not need it

    // After a failed header read the walk starts at the end, so the check below drops the packet.
    int position = in.ok() ? in.position() : snac.Length();
    while (position + 4 <= snac.Length()) {
        const int size = tlvSize(position, snac);
        const uint16_t type = getU16(position, snac);
        // A negative size from tlvSize ends the walk at that TLV.
        if (size < 0 || type == 2 || type == 5) {
            break;
        }
        position += size;
    }
    if (position + 2 >= snac.Length()) {
        log("CAIMReader::analyzeReceivedMessage()=  TLV Parsing failed - reached end of packet ",
            TrelinkEvent::ErrorLog);
        return;
    }
    switch (getU16(position, snac)) {
    case 2:
        analyzeChannel1Text(snac, position);
        break;
    case 5:
        // Within TLV 5, a first value word of 0 picks the rendezvous layout; anything else picks
        // the old-style one.
        if (getU16(position + 4, snac) == 0) {
            analyzeRendezvous(snac, position, cookie);
        } else {
            analyzeOldStyleMessage(snac, position, cookie);
        }
        break;
    default:
        log("CAIMReader::analyzeReceivedMessage()=Unknow msg format received  ", TrelinkEvent::ErrorLog);
        break;
    }
}

// Must run before the file-transfer hand-over and the acknowledgement, since both read contact_.
void CAIMReader::prepareSender() {
    contact_.Clear();
    message_.Clear();
    char id[kSenderNameLimit];
    contact_.setContactId(screenNameIdInto(textView(senderName_), id));
    message_.setContact(contact_);
}

void CAIMReader::deliverMessage(const TDesC8& text) {
    message_.setText(text);
    message_.setEventType(TrelinkEvent::MessageReceived);
    raise(message_);
}

// An unmarked ICQ text goes raw. An ICQ text, or an AIM text from channel 1, is stripped of tags
// and then unescaped. Any other AIM text is only unescaped.
void CAIMReader::deliverText(const TDesC8& text, bool aimTagsStripped) {
    // AIM texts are HTML; an ICQ text only when it says so, any other is plain and goes as it is.
    if (isIcq() && !isMarkedHtml(text)) {
        deliverMessage(text);
        return;
    }
    const TDesC8* html = &text;
    if (isIcq() || aimTagsStripped) {
        strippedText_.Zero();
        stripTags(text, strippedText_);
        html = &strippedText_;
    }
    plainText_.Zero();
    htmlUnescape(*html, plainText_);
    deliverMessage(plainText_);
}

// Returns true for every marked text, whether handled or dropped, so callers deliver nothing more.
bool CAIMReader::handOverFileTransfer(const TDesC8& text) {
    if (!startsWithIM2IMFTMarker(text)) {
        return false;
    }
    // A file transfer between two gateways is not a text for the host.
    if (fileTransferServer_ && !retired_) {
        fileTransferServer_->analyzeIM2IMFTMessage(contact_, text);
    } else {
        log("CAIMReader::analyzeReceivedMessage()#1.1 file-transfer message from " + contact_.getContactId() +
            " not handled, dropped ");
    }
    return true;
}

void CAIMReader::analyzeChannel1Text(const TDesC8& snac, int tlvOffset) {
    CByteReader in(snac, tlvOffset + 4);
    in.skip(2); // fragment id and version
    const int capabilities = in.u16();
    in.skip(capabilities);
    in.skip(2); // fragment id and version
    const int fragment = in.u16();
    const uint16_t charset = in.u16();
    in.skip(2); // subset
    // The fragment length counts the charset and subset words read above, hence the 4.
    int n = fragment - 4;
    if (n > kRawTextLimit) {
        n = kRawTextCut;
    }
    if (logWritten_) {
        log("CAIMReader::analyzeReceivedMessage()#1 text size " + std::to_string(n));
    }
    TDes8 raw;
    if (!in.ok() || !takeText(in, n, raw)) {
        log(kTextNotHeld, TrelinkEvent::ErrorLog);
        return;
    }
    prepareSender();
    if (handOverFileTransfer(raw)) {
        return;
    }
    // After the cut the view is taken again from utf8Text_, as the old one may point at storage
    // that was replaced.
    TDes8 text = oscarTextAsUtf8(raw, charset, utf8Text_);
    if (text.Length() > kTextLimit) {
        utf8Text_ = stringLeft(text.toString(), kTextLimit);
        text = stringView8(utf8Text_);
    }
    deliverText(text, true);
}

void CAIMReader::analyzeRendezvous(const TDesC8& snac, int tlvOffset, const TDesC8& cookie) {
    const int inner = tlvOffset + 30;
    // This value pair ends the parse without a log line; an inner type other than 1 ends it with
    // one.
    if (getU32(inner, snac) == 0x000A0002 && getU16(inner + 4, snac) == 2) {
        return;
    }
    log("CAIMReader::analyzeReceivedMessage()# 2.0");
    if (getU16(inner + 4, snac) != 1) {
        log("CAIMReader::analyzeReceivedMessage()# 2.7");
        return;
    }
    log("CAIMReader::analyzeReceivedMessage()# 2.1");
    int position = inner + 6;
    // Steps 2 bytes at a time from inner + 6, so only even distances from there are tested for
    // 0x2711.
    while (position + 2 <= snac.Length() && getU16(position, snac) != 0x2711) {
        position += 2;
    }
    if (position + 2 > snac.Length()) {
        log("CAIMReader::analyzeReceivedMessage()# 2.6");
        return;
    }
    CByteReader in(snac, position + 4);
    // The first block is skipped by its own little-endian length; the sequence read next goes into
    // the acknowledgement.
    in.skip(in.u16le());
    in.u16le(); // the second block's length: taken as fixed
    const uint16_t sequence = in.u16le();
    in.skip(12);
    const int messageType = in.u8();
    if (!in.ok() || messageType != 1) {
        log("CAIMReader::analyzeReceivedMessage()# 2.5");
        return;
    }
    log("CAIMReader::analyzeReceivedMessage()=msg type - middle");
    in.skip(5); // flags, status, priority
    acknowledgeAndDeliver(in, cookie, sequence);
}

void CAIMReader::analyzeOldStyleMessage(const TDesC8& snac, int tlvOffset, const TDesC8& cookie) {
    log("CAIMReader::analyzeReceivedMessage()=msg type - last");
    // This layout has no sequence number, so the acknowledgement carries 0.
    CByteReader in(snac, tlvOffset + 10);
    acknowledgeAndDeliver(in, cookie, 0);
}

void CAIMReader::acknowledgeAndDeliver(CByteReader& in, const TDesC8& cookie, int sequence) {
    // The length counts the terminating zero.
    int n = in.u16le() - 1;
    if (n >= 1500) {
        n = kTextLimit;
    }
    TDes8 text;
    if (!in.ok() || !takeText(in, n, text)) {
        log(kTextNotHeld, TrelinkEvent::ErrorLog);
        return;
    }
    prepareSender();
    // The acknowledgement goes out before the file-transfer check, so marked messages are
    // acknowledged as well.
    if (streamWriter) {
        streamWriter->sendMessageAck(contact_, text, cookie, sequence);
    }
    if (handOverFileTransfer(text)) {
        return;
    }
    deliverText(text, false);
}

void CAIMReader::messageErrorReceived() {
    CByteReader in(packet_.payload(), kSnacHeaderSize);
    // 0 when the server gives no code.
    const uint16_t code = in.u16();
    if (network_) {
        network_->messageRefused(packet_.snacRequestId(), code);
    }
}

void CAIMReader::icbmParamsReceived() {
    if (network_) {
        network_->icbmParamsAnswered(packet_.snacRequestId());
    }
}

void CAIMReader::messageAcknowledgementReceived() {
    CByteReader in(packet_.payload(), kSnacHeaderSize);
    const uint32_t high = in.u32();
    const uint32_t low = in.u32();
    if (!in.ok()) {
        log("CAIMReader::messageAcknowledgementReceived(): no cookie, ignored", TrelinkEvent::ErrorLog);
        return;
    }
    if (network_) {
        // The cookie is rebuilt high word first: 0x00000001 and 0x00000002 give
        // 0x0000000100000002.
        network_->messageAcknowledged(static_cast<uint64_t>(high) << 32 | low);
    }
}
