// The login requests (ICQ and AIM) and the BOS sign-on handshake.
#include "AIMLoginDigest.h"
#include "AIMWriter.h"
#include "FrameCursor.h"
#include "Md5.h"
#include "OscarClientIdentity.h"
#include "PasswordRoast.h"

#include <iterator>
#include <string>

namespace {

// A view of the string's bytes with its length, for the TLV writers.
TDes8 textOf(const std::string& text) {
    return TDes8(text, static_cast<int>(text.size()));
}

// TLVs 0x16 to 0x1A, 0x14, 0x0F and 0x0E: 50 bytes.
void putVersionTlvs(CFrameCursor& out, const OscarClientIdentity& id) {
    // The 50 bytes are five 16-bit TLVs (5 × 6), one 32-bit TLV (8) and the language and country
    // TLVs, which leaves 6 bytes for each of those two.
    out.tlvU16(0x16, id.idNumber);
    out.tlvU16(0x17, id.major);
    out.tlvU16(0x18, id.minor);
    out.tlvU16(0x19, id.lesser);
    out.tlvU16(0x1A, id.build);
    out.tlvU32(0x14, id.distribution);
    out.tlv(0x0F, TDes8(kLanguage));
    out.tlv(0x0E, TDes8(kCountry));
}

struct FamilyVersion {
    uint16_t family;
    uint16_t version;
};

// Seven pairs. sendClientReady also lists these on both networks.
constexpr FamilyVersion kIcqFamilies[] = {{0x01, 3}, {0x13, 4}, {0x02, 1}, {0x03, 1},
                                          {0x15, 1}, {0x04, 1}, {0x09, 1}};
// The AIM server expects family 0x0B listed twice.
constexpr FamilyVersion kAimFamilies[] = {{0x01, 3}, {0x13, 3}, {0x02, 1}, {0x03, 1}, {0x04, 1}, {0x06, 1},
                                          {0x08, 1}, {0x09, 1}, {0x0A, 1}, {0x0B, 1}, {0x0B, 1}};

// Appended to every family in the client-ready SNAC.
constexpr uint16_t kToolId = 0x0110;
constexpr uint16_t kToolVersion = 0x0629;

} // namespace

// Channel-1 login with no SNAC header. 66 = the leading 4-byte word + three TLV headers (12) + the
// 50 version bytes.
void CAIMWriter::sendAuthorizationPacket() {
    const TDes8 login = textOf(settings_.getLogin());
    // The TLV takes the whole password, however long: it is roasted in a buffer of its size.
    const std::string password = settings_.getPassword();
    TDes8 roasted(password, static_cast<int>(password.size()));
    // Roasted in place in the buffer sized to the password.
    roastPassword(roasted);
    const TDes8 clientId(kIcqIdentity.idString);

    // A login and password too long for 400 bytes make startFrame fail, and nothing is sent.
    TFixedBuf8<400> frame;
    const int payload = 66 + login.Length() + roasted.Length() + clientId.Length();
    if (!startFrame(frame, 1, payload)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize);
    out.u32(1);
    out.tlv(0x01, login);
    out.tlv(0x02, roasted);
    out.tlv(0x03, clientId);
    putVersionTlvs(out, kIcqIdentity);
    // Never dumped: the roasted password is as good as the password.
    sendPacket(frame, false);
}

// A bare channel-1 frame whose 4-byte payload is the value 1.
void CAIMWriter::sendSignOnHello() {
    TFixedBuf8<100> frame;
    if (startFrame(frame, 1, 4)) {
        putU32(kFlapHeaderSize, 1, frame);
        sendPacket(frame, false);
    }
}

void CAIMWriter::sendAuthKeyRequest() {
    const TDes8 login = textOf(settings_.getLogin());
    TFixedBuf8<100> frame;
    // 22 counts the SNAC header, the login TLV's header (4) and the two 4-byte words after it.
    if (!startSnacFrame(frame, 22 + login.Length(), 0x17, 0x06, 0)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.tlv(0x01, login);
    out.u32(0x004B0000);
    out.u32(0x005A0000);
    // Dumped: it carries only the login.
    sendPacket(frame, true);
}

void CAIMWriter::sendMD5Authorization(const TDesC8& key) {
    const TDes8 login = textOf(settings_.getLogin());
    const TDes8 clientId(kAimIdentity.idString);
    const TFixedBuf8<16> digest = aimLoginDigest(key, settings_.getPassword());

    TFixedBuf8<400> frame;
    // 81 is the SNAC header plus 71 bytes: three TLV headers (12), the 4-byte word, the 50 version
    // bytes and the one-byte TLV (5).
    const int payload = 81 + clientId.Length() + login.Length() + digest.Length();
    // Uses requestId_ as it stands, without raising it.
    if (!startSnacFrame(frame, payload, 0x17, 0x02, requestId_)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.tlv(0x01, login);
    out.tlv(0x25, digest);
    out.u32(0x004C0000);
    out.tlv(0x03, clientId);
    putVersionTlvs(out, kAimIdentity);
    out.tlvU8(0x4A, 1);
    sendPacket(frame, false);
}

void CAIMWriter::packetAuthBOS() {
    // The BOS server counts from 0 again.
    flapSequence = 0;
    TFixedBuf8<300> frame;
    // 8 = the leading word + the cookie TLV's header. A cookie near its 300-byte limit does not
    // fit this 300-byte frame and is refused.
    if (!startFrame(frame, 1, cookie_.Length() + 8)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize);
    out.u32(1);
    out.tlv(0x06, cookie_);
    sendPacket(frame, false);
}

bool CAIMWriter::sendEmptySnac(uint16_t family, uint16_t subtype, uint32_t requestId) {
    TFixedBuf8<20> frame;
    // The && stops before sendPacket when the frame does not fit. False in that case or when the
    // engine did not take the frame.
    return startSnacFrame(frame, kSnacHeaderSize, family, subtype, requestId) && sendPacket(frame, false);
}

void CAIMWriter::sendClientVerification() {
    TFixedBuf8<50> frame;
    // 18 = a 16-bit length + the 16-byte digest.
    if (!startSnacFrame(frame, kSnacHeaderSize + 18, 0x01, 0x20, 18)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u16(16);
    // The digest of empty input, the same on every call.
    const Md5Digest empty = md5(std::string_view());
    out.bytes(empty.data(), static_cast<int>(empty.size()));
    sendPacket(frame, false);
}

void CAIMWriter::sendFamilyVersions() {
    const bool icq = isNetwork(settings_.getNetworkId(), TrelinkNetwork::Icq);
    const FamilyVersion* pairs = icq ? kIcqFamilies : kAimFamilies;
    const int count =
        icq ? static_cast<int>(std::size(kIcqFamilies)) : static_cast<int>(std::size(kAimFamilies));
    TFixedBuf8<100> frame;
    // Four bytes per pair: 7 × 4 = 28 on ICQ, 11 × 4 = 44 on AIM, so either fits 100 bytes.
    if (!startSnacFrame(frame, kSnacHeaderSize + 4 * count, 0x01, 0x17, 0x17)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    for (int i = 0; i < count; ++i) {
        out.u16(pairs[i].family);
        out.u16(pairs[i].version);
    }
    sendPacket(frame, false);
}

void CAIMWriter::sendRateInfoRequest() {
    sendEmptySnac(0x01, 0x06, 6);
}

void CAIMWriter::sendRateAck() {
    TFixedBuf8<50> frame;
    if (!startSnacFrame(frame, kSnacHeaderSize + 10, 0x01, 0x08, 8)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    // Acknowledges rate classes 1 to 5, two bytes each, for the 10 bytes above.
    for (uint16_t rateClass = 1; rateClass <= 5; ++rateClass) {
        out.u16(rateClass);
    }
    sendPacket(frame, false);
}

bool CAIMWriter::sendSelfInfoRequest(uint32_t requestId) {
    TFixedBuf8<20> frame;
    if (!startSnacFrame(frame, kSnacHeaderSize, 0x01, 0x0E, requestId)) {
        return false;
    }
    return sendPacket(frame, false);
}

void CAIMWriter::sendRosterRightsRequest() {
    sendEmptySnac(0x13, 0x02, 2);
}

void CAIMWriter::sendRosterCheck() {
    TFixedBuf8<50> frame;
    if (!startSnacFrame(frame, kSnacHeaderSize + 6, 0x13, 0x05, 0x10005)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u32(0x3DFC5381); // list time stamp
    out.u16(0x0088);     // item count
    sendPacket(frame, false);
}

void CAIMWriter::sendLocationRightsRequest() {
    sendEmptySnac(0x02, 0x02, 2);
}

void CAIMWriter::sendBuddyRightsRequest() {
    sendEmptySnac(0x03, 0x02, 2);
}

bool CAIMWriter::sendIcbmParamsRequest(uint32_t requestId) {
    return sendEmptySnac(0x04, 0x04, requestId);
}

void CAIMWriter::sendPrivacyRightsRequest() {
    sendEmptySnac(0x09, 0x02, 4);
}

void CAIMWriter::sendIcbmParams() {
    struct ChannelFlags {
        uint16_t channel;
        uint32_t flags;
    };
    constexpr ChannelFlags kChannels[] = {{1, 0x0000000B}, {2, 3}, {4, 3}};
    // One 4/02 per channel, each in a fresh frame of 16 payload bytes (2 + 4 + 2 + 2 + 2 + 4). The
    // loop stops at the first frame that does not fit.
    for (const ChannelFlags& c : kChannels) {
        TFixedBuf8<50> frame;
        if (!startSnacFrame(frame, kSnacHeaderSize + 16, 0x04, 0x02, 2)) {
            return;
        }
        CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
        out.u16(c.channel);
        out.u32(c.flags);
        out.u16(0x1F40); // largest message, 8000 bytes
        out.u16(0x03E7); // sender warning level
        out.u16(0x03E7); // receiver warning level
        out.u32(0);      // minimum message interval
        sendPacket(frame, false);
    }
}

void CAIMWriter::sendClientReady() {
    TFixedBuf8<100> frame;
    const int count = static_cast<int>(std::size(kIcqFamilies));
    // 8 bytes per family (family, version, tool id, tool version): 7 × 8 = 56.
    if (!startSnacFrame(frame, kSnacHeaderSize + 8 * count, 0x01, 0x02, 2)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    for (const FamilyVersion& pair : kIcqFamilies) {
        out.u16(pair.family);
        out.u16(pair.version);
        out.u16(kToolId);
        out.u16(kToolVersion);
    }
    sendPacket(frame, false);
}

void CAIMWriter::sendRosterActivate() {
    sendEmptySnac(0x13, 0x07, 7);
}

void CAIMWriter::sendIdleTime() {
    TFixedBuf8<30> frame;
    // A 32-bit idle time of 0.
    if (startSnacFrame(frame, kSnacHeaderSize + 4, 0x01, 0x11, 0)) {
        putU32(kFlapHeaderSize + kSnacHeaderSize, 0, frame);
        sendPacket(frame, false);
    }
}
