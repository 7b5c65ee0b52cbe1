// Replies on the ICQ meta channel: offline messages and white-pages search hits.
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ByteReader.h"
#include "EventSink.h"
#include "HtmlEntities.h"
#include "OscarCodec.h"
#include "OscarText.h"
#include "UserInfoElement.h"

#include <string>

namespace {

constexpr uint16_t kOfflineMessage = 0x0041;
constexpr uint16_t kOfflineEnd = 0x0042;
constexpr uint16_t kMetaReply = 0x07DA;
constexpr uint16_t kUserFound = 0x01A4;
constexpr uint16_t kLastUserFound = 0x01AE;
constexpr uint8_t kNoUsersFound = 0x32;
// Offline texts of 1500 bytes or more are cut to this, which fits the 1500-byte buffers below.
constexpr int kTextLimit = 1499;
constexpr int kFieldLimit = 20;

// Used only for the log line, so a length of 300 is logged in hex digits rather than as 300.
std::string hexText(uint32_t value) {
    TFixedBuf8<10> text;
    text.AppendNum(static_cast<int>(value), TDes8::Hex);
    return text.toString();
}

} // namespace

void CAIMReader::analyze0x15() {
    log(" CAIMReader::analyze0x15() ", TrelinkEvent::ErrorLog);
    message_.stampTime();
    log(" CAIMReader::analyze0x15()#1 ");
    const TDesC8& snac = packet_.payload();
    // The record type is a little-endian word at offset 20. Unknown types, and a packet too short
    // to hold one, are ignored.
    CByteReader in(snac, 20);
    const uint16_t recordType = in.u16le();
    if (!in.ok()) {
        return;
    }
    switch (recordType) {
    case kOfflineMessage:
        analyzeOfflineMessage(snac);
        break;
    case kOfflineEnd:
        if (streamWriter) {
            streamWriter->deleteOfflineMessages();
        }
        break;
    case kMetaReply:
        analyzeSearchReply(snac);
        break;
    default:
        break;
    }
}

void CAIMReader::analyzeOfflineMessage(const TDesC8& snac) {
    log(" CAIMReader::analyze0x15()#2 ");
    // The sender's number is little-endian at offset 24; zero and single-digit numbers are
    // refused.
    CByteReader in(snac, 24);
    const uint32_t sender = in.u32le();
    const std::string senderText = std::to_string(sender);
    if (!in.ok() || senderText.size() < 2 || sender == 0) {
        log(" CAIMReader::analyze0x15()=error in case 0x4100(received offline msg)", TrelinkEvent::ErrorLog);
        return;
    }
    in.skip(8); // date, time, type and flags: the message is stamped on arrival
    const int length = in.u16le();
    // A length of 1500 or more takes only 1499 bytes, while the log below still shows the
    // announced length.
    const int n = length >= 1500 ? kTextLimit : length;
    TFixedBuf8<1500> raw;
    if (!in.ok() || !in.bytes(n, raw)) {
        log(" CAIMReader::analyze0x15()= offline message text runs past the packet, dropped ",
            TrelinkEvent::ErrorLog);
        return;
    }
    // The text is a C string: the zero ends it.
    for (int i = 0; i < raw.Length(); ++i) {
        if (raw.Ptr()[i] == 0) {
            raw.SetLength(i);
            break;
        }
    }
    TFixedBuf8<1500> body;
    body.Append(TDes8("Offline Msg:"));
    // A plain text goes as it is; only one marked as HTML loses its markup and entities.
    const int mark = htmlMarkAt(raw);
    const bool html = mark >= 0;
    const TFixedBuf8<1500> kept = html ? stripMarkup(TDes8(raw.Ptr() + mark, raw.Length() - mark)) : raw;
    const int room = body.MaxLength() - body.Length();
    body.Append(kept.Ptr(), kept.Length() < room ? kept.Length() : room);
    TFixedBuf8<1500> text;
    if (html) {
        htmlUnescape(body, text);
    } else {
        text = body;
    }

    contact_.Clear();
    message_.Clear();
    log("Offline msg received from:" + senderText + "; Size:" + hexText(static_cast<uint32_t>(length)) +
            " \n Msg Body:",
        TrelinkEvent::ErrorLog);
    contact_.setContactId(senderText);
    message_.setText(text.toString());
    message_.setContact(contact_);
    message_.setEventType(TrelinkEvent::MessageReceived);
    raise(message_);
}

void CAIMReader::analyzeSearchReply(const TDesC8& snac) {
    // Only user-found records are read. A last record with result 0x32 means there were no hits
    // and ends here.
    CByteReader in(snac, 24);
    const uint16_t subtype = in.u16le();
    const uint8_t result = in.u8();
    if (!in.ok() || (subtype != kUserFound && subtype != kLastUserFound)) {
        return;
    }
    if (subtype == kLastUserFound && result == kNoUsersFound) {
        // Told in the log: nothing may block the gateway's thread.
        log("No users found\non your request ");
        return;
    }
    in.skip(2); // record length
    CUserInfoElement user;
    user.setContactId(std::to_string(in.u32le()));
    std::string fields[4];
    // Reads nick, first name, last name and email. Each has a length word that counts a
    // terminating byte: 6 gives 5 bytes, capped at kFieldLimit. A second reader takes the value,
    // so a short field leaves the main reader in place, and the skip then moves past the whole
    // field. Lengths of 0 or 1 leave the field empty.
    for (std::string& field : fields) {
        const int length = in.u16le();
        TFixedBuf8<kFieldLimit> value;
        const int n = length - 1 > kFieldLimit ? kFieldLimit : length - 1;
        CByteReader at(snac, in.position());
        if (n > 0 && at.bytes(n, value)) {
            field = value.toString();
        }
        in.skip(length);
    }
    in.u8(); // authorization flag
    const int status = in.u16le();
    const int gender = in.u8();
    const int age = in.u16le();
    // A read past the packet anywhere above drops the whole hit.
    if (!in.ok()) {
        log(" CAIMReader::analyze0x15()= search reply runs past the packet, dropped ",
            TrelinkEvent::ErrorLog);
        return;
    }
    user.setNick(fields[0]);
    user.setFirstName(fields[1]);
    user.setLastName(fields[2]);
    user.setEmail(fields[3]);
    user.setStatus(status);
    user.setGender(gender);
    user.setAge(age);
    user.setNetworkId(0);
    user.setEventType(TrelinkEvent::UserFound);
    raise(user);
}
