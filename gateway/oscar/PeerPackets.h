#pragma once
// The packets of the ICQ peer protocol (version 8) that a direct file sender writes. Each is a
// 16-bit little-endian length and that many bytes, the first of them the command; numbers inside
// are little-endian.
#include "Descriptors.h"
#include "RandomSource.h"

#include <cstdint>

class CPeerCheckTable;

enum class PeerCommand : uint8_t {
    FileInit = 0x00,    // sent: the file's size and the own login
    Ok = 0x01,          // either way: acknowledgement
    FileRequest = 0x02, // sent: the version-8 file request, or the start of the transfer;
                        // received: the answer to the request
    MessageInit = 0x03, // either way: go ahead
    Cancel = 0x04,      // received: the peer stops
    FileInfoAsk = 0x05, // received: the peer asks for the file's data
    FileData = 0x06,    // sent: one part; received: go ahead with the data
    Handshake = 0xFF,   // either way: the connection's hello
};

namespace peer {

constexpr int kProtocolVersion = 8;
// The own login must leave the file-init packet inside its 100-byte buffer.
constexpr int kLoginLimit = 78;
constexpr int kPartSize = 2048;
constexpr uint32_t kSpeed = 100;

// What the handshake names: both ICQ numbers and the peer's direct-connection cookie.
struct Handshake {
    uint32_t peerUin = 0;
    uint32_t ownUin = 0;
    uint8_t cookie[4] = {};
};

// Each writes one whole packet, the length field first; false (out emptied) when it does not fit.
bool buildInitPacket(const Handshake& handshake, TDes8& out);
bool buildOk(TDes8& out);
bool buildMessageInit(TDes8& out);
// Protected with the packet check; r1 and r2 are its two random draws.
bool buildV8FileRequest(uint16_t sequence, const TDesC8& path, const TDesC8& name, uint32_t size,
                        const CPeerCheckTable& table, uint32_t r1, uint32_t r2, TDes8& out);
bool buildFileInfo(uint32_t size, const TDesC8& login, TDes8& out);
bool buildTransferStart(const TDesC8& name, uint32_t size, TDes8& out);
bool buildFilePart(const TDesC8& data, TDes8& out);

// The packet check over the size bytes from offset (those after the length field and the
// command): the first four take the check, the following ones are scrambled with the table.
void encryptPeerPacket(TDes8& packet, int offset, int size, const CPeerCheckTable& table, uint32_t r1,
                       uint32_t r2);

} // namespace peer
