#pragma once
// The hex dump of a packet for the log.
#include "Descriptors.h"

// text becomes " Length:" n "\n" and two hex digits and a blank per byte, with a line feed after
// the FLAP header (byte 5), the SNAC header (byte 15) and every tenth byte after that. Stops
// when text is within 5 bytes of its capacity. A packet under 16 bytes gives only an error text.
void dumpPacket(const TDesC8& packet, TDes8& text);
// Appends the bytes in the layout above while text is shorter than stopAt.
void appendDumpBytes(const TDesC8& packet, TDes8& text, int stopAt);
