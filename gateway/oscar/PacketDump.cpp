/*
 * Formats a packet as a hex dump into the caller's descriptor for the log. dumpPacket writes the
 * length line and passes the rest to appendDumpBytes, which writes three characters per byte and
 * breaks lines at the header boundaries.
 */
#include "PacketDump.h"

#include "HexText.h"

namespace {

void appendText(TDes8& text, const char* s) {
    TDes8 piece(s);
    text.Append(piece);
}

} // namespace

void dumpPacket(const TDesC8& packet, TDes8& text) {
    text.Zero();
    // 16 bytes are the 6-byte FLAP header plus the 10-byte SNAC header.
    if (packet.Length() < 16) {
        appendText(text, "AIM DUMP ERROR: packet size less than 16 ");
        return;
    }
    appendText(text, " Length:");
    text.AppendNum(packet.Length(), TDes8::Decimal);
    text.Append(uint8_t{'\n'});
    // The stop check comes before each byte, so the at most four characters one byte adds still
    // fit.
    appendDumpBytes(packet, text, text.MaxLength() - 5);
}

void appendDumpBytes(const TDesC8& packet, TDes8& text, int stopAt) {
    for (int i = 0; i < packet.Length(); ++i) {
        if (text.Length() >= stopAt) {
            break;
        }
        const uint8_t b = packet.Ptr()[i];
        text.Append(static_cast<uint8_t>(hexDigit(b >> 4)));
        text.Append(static_cast<uint8_t>(hexDigit(b)));
        text.Append(uint8_t{' '});
        // Breaks fall after bytes 5, 15, 25, 35 and so on.
        if (i == 5 || (i >= 15 && (i - 15) % 10 == 0)) {
            text.Append(uint8_t{'\n'});
        }
    }
}
