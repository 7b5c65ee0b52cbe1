// The file request that offers a file to an ICQ contact through the server.
#include "AIMWriter.h"

#include "FileTransferElement.h"
#include "FrameCursor.h"
#include "OscarCodec.h"

namespace {

// Requests whose path and name make the frame longer than this are refused by startSnacFrame, and
// nothing is sent.
constexpr int kFileRequestFrameCapacity = 800;
// The rendezvous block before the extended data, and the extended data without path and name.
constexpr int kRendezvousFixed = 54;
// Counts every byte written after the 0x2711 TLV header except path and name:
// 2+2+16+2+4+1+2+2+2+12+1+1+2+2+2+4+2+4+4+4 = 71. kRendezvousFixed's 54 likewise ends with that
// TLV's four header bytes.
constexpr int kExtendedFixed = 71;
constexpr uint8_t kServerRelayCapability[16] = {0x09, 0x46, 0x13, 0x49, 0x4C, 0x7F, 0x11, 0xD1,
                                                0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
constexpr uint16_t kRendezvousTlv = 0x0005;
constexpr uint16_t kExtendedDataTlv = 0x2711;
constexpr uint8_t kFileRequestType = 3;
constexpr int kIcbmChannel = 2;

} // namespace

void CAIMWriter::sendFileRequest(const CFileTransferElement& transfer) {
    // A transfer with no contact gives an empty id, which still passes the length check below.
    const std::string id = transfer.getContact() ? transfer.getContact()->getContactId() : std::string();
    const TDes8 contactId(id, static_cast<int>(id.size()));
    const TDesC8& path = transfer.getFilePath();
    const TDesC8& name = transfer.getFileName();
    // For example, a 12-byte path and an 8-byte name give 12 + 8 + 71 = 91.
    const int extended = path.Length() + name.Length() + kExtendedFixed;
    // Eight cookie bytes, the channel word, the id's length byte, the id, the rendezvous TLV
    // header (4), its fixed block and the extended data.
    const int payload = kSnacHeaderSize + 8 + 2 + 1 + contactId.Length() + 4 + kRendezvousFixed + extended;

    // An id of its own, as each text piece has: a server error (4/01) naming it fails no text.
    ++requestId_;
    TFixedBuf8<kFileRequestFrameCapacity> frame;
    // The id's length goes out in one byte, so longer ids are refused. requestId_ has already been
    // raised either way.
    if (contactId.Length() > 0xFF || !startSnacFrame(frame, payload, 0x04, 0x06, requestId_)) {
        return;
    }
    // The two random words form the 8-byte cookie, written first as the message cookie and again
    // inside the rendezvous block. messageCookie_ ends up holding the second word.
    const uint32_t first = random_();
    messageCookie_ = first;
    const uint32_t second = random_();
    messageCookie_ = second;
    // Raised only once the frame fits. The same value is written twice in the extended data.
    ++type2Sequence_;

    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u32(first);
    out.u32(second);
    out.u16(kIcbmChannel);
    out.u8(static_cast<uint8_t>(contactId.Length()));
    out.bytes(contactId);
    out.u16(kRendezvousTlv);
    // The rendezvous length covers its fixed 54 bytes and the whole extended data, e.g. 54 + 91 =
    // 145.
    out.u16(static_cast<uint16_t>(kRendezvousFixed + extended));
    out.u16(0); // request
    out.u32(first);
    out.u32(second);
    out.bytes(kServerRelayCapability, sizeof kServerRelayCapability);
    out.tlvU16(0x000A, 1);
    out.u16(0x000F);
    out.u16(0);
    out.tlvU32(0x0003, 0);
    out.tlvU16(0x0005, 0);
    out.u16(kExtendedDataTlv);
    out.u16(static_cast<uint16_t>(extended));

    // The extended data mixes little-endian fields (u16le, u32le) with big-endian ones.
    out.u16le(0x1B);
    out.u16le(9); // protocol version
    for (int i = 0; i < 4; ++i) {
        out.u32(0);
    }
    out.u16(0);
    out.u32le(3);
    out.u8(4);
    out.u16(type2Sequence_);
    out.u16le(0x0E);
    out.u16(type2Sequence_);
    for (int i = 0; i < 3; ++i) {
        out.u32(0);
    }
    out.u8(kFileRequestType);
    out.u8(0);
    out.u16(0x0100);
    out.u16(0x0100);
    out.u16le(static_cast<uint16_t>(path.Length()));
    out.bytes(path);
    out.u32(0);
    out.u16le(static_cast<uint16_t>(name.Length()));
    out.bytes(name);
    out.u32le(static_cast<uint32_t>(transfer.getFileSize()));
    out.u32(0x1DE00000);
    out.u32(0x00030000);
    // Not dumped, and the result is not checked.
    sendPacket(frame, false);
}
