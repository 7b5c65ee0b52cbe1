// The user's own status requests.
#include "AIMWriter.h"
#include "FrameCursor.h"
#include "OwnKindMarks.h"

namespace {

// TLV 6 with a 4-byte value: the two fixed flag bytes, then the internal status mapped to its
// 16-bit wire value.
void putStatusTlv(CFrameCursor& out, int status) {
    out.u16(0x0006);
    out.u16(4);
    out.u8(0x10);
    out.u8(0x01);
    out.u16(CAIMWriter::mapInternalStatus(status));
}

} // namespace

// Internal codes 2 to 6 each have a wire value. Any other code, 0 and 1 included, becomes 0x0000.
uint16_t CAIMWriter::mapInternalStatus(int status) {
    switch (status) {
    case 2:
        return 0x0013;
    case 3:
        return 0x0020;
    case 4:
        return 0x0005;
    case 5:
        return 0x0001;
    case 6:
        return 0x0100;
    default:
        return 0x0000;
    }
}

void CAIMWriter::setStatus(int status) {
    TFixedBuf8<30> frame;
    // A payload of 18 holds the SNAC header and the 8-byte status TLV (4 header bytes plus 4 value
    // bytes).
    if (!startSnacFrame(frame, 18, 0x01, 0x1E, kStatusRequestId)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    putStatusTlv(out, status);
    sendPacket(frame, false);
}

void CAIMWriter::setStatusWithDirectInfo(int status) {
    TFixedBuf8<80> frame;
    // The 65 bytes beside the SNAC header are the status TLV (8), TLV 8 with its 2-byte zero (6)
    // and TLV 0x0C (4 + 37).
    if (!startSnacFrame(frame, 65, 0x01, 0x1E, kStatusRequestId)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    putStatusTlv(out, status);
    out.u16(0x0008);
    out.u16(2);
    out.u16(0);
    out.u16(0x000C);
    // The 37 counts the fields down to the final u16: 4+4+1+2+4+2+2+4+3+1+4+4+2.
    out.u16(37);
    out.u32(0); // internal address
    out.u32(0); // port
    out.u8(4);  // connection type
    out.u16(8); // protocol version
    // Both random fields are masked to 0..0x7FFF.
    out.u32(random_() & 0x7FFF);
    out.u16(0);
    out.u16(static_cast<uint16_t>(random_() & 0x7FFF));
    out.u32(1);
    out.bytes(kOwnKindMarker, 3);
    out.u8(0x03);
    out.u32(0);
    out.u32(0);
    out.u16(0);
    sendPacket(frame, false);
}
