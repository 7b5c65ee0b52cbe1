#include "PacketDump.h"

namespace {

void appendText(TDes8& text, const char* s) {
    TDes8 piece(s);
    text.Append(piece);
}

} // namespace

void dumpPacket(const TDesC8& packet, TDes8& text) {
    text.Zero();
    if (packet.Length() < 16) {
        appendText(text, "AIM DUMP ERROR: packet size less than 16 ");
        return;
    }
    appendText(text, " Length:");
    text.AppendNum(packet.Length(), TDes8::Decimal);
    text.Append(uint8_t{'\n'});
    appendDumpBytes(packet, text, text.MaxLength() - 5);
}

void appendDumpBytes(const TDesC8& packet, TDes8& text, int stopAt) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < packet.Length(); ++i) {
        if (text.Length() >= stopAt) {
            break;
        }
        const uint8_t b = packet.Ptr()[i];
        text.Append(static_cast<uint8_t>(kDigits[b >> 4]));
        text.Append(static_cast<uint8_t>(kDigits[b & 0x0F]));
        text.Append(uint8_t{' '});
        if (i == 5 || (i >= 15 && (i - 15) % 10 == 0)) {
            text.Append(uint8_t{'\n'});
        }
    }
}
