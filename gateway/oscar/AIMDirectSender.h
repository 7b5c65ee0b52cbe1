#pragma once
// Sends one local file to an ICQ contact over the peer protocol (version 8): connects to the
// contact's announced address, shakes hands, offers the file with a protected file request and,
// when the peer answers with a port, streams the file over a second connection to that port, one
// part of 2048 bytes every 2000 ms. Every length a peer sends is checked; a packet that does not
// fit ends the transfer with the failed event.
#include "Descriptors.h"
#include "FileTransferElement.h"
#include "LogElement.h"
#include "RandomSource.h"
#include "SocketObserver.h"
#include "TickTimer.h"
#include "TransportSettings.h"
#include "UniqueFd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPeerCheckTable;
class CSocketEngine;
class IEventSink;

class CAIMDirectSender : public CTickTimer, public CSocketObserver {
public:
    using EngineFactory = std::function<std::unique_ptr<CSocketEngine>(CSocketObserver&)>;

    static constexpr uint32_t kTickMs = 50;
    static constexpr uint32_t kPaceMs = 2000;
    // The largest packet a peer may send.
    static constexpr int kPacketLimit = 3000;
    static constexpr int kAddressLimit = 100;

    // Copies the element; table (not owned, may be null) is the packet check's.
    CAIMDirectSender(IEventSink& manager, const CTransportSettings& settings,
                     const CFileTransferElement& element, const CPeerCheckTable* table);
    ~CAIMDirectSender() override;

    void setRemoteAddress(const std::string& address);
    void setRemotePort(int port) { remotePort_ = port; }
    // CSocketEngine::create unless a test gives another.
    void setEngineFactory(EngineFactory factory) { engineFactory_ = std::move(factory); }
    void setRandomSource(RandomSource random) { random_ = std::move(random); }

    // Connects to the peer. Without the check table, with an own login too long for the peer's
    // packet or without the file, the transfer fails at once and nothing is sent.
    void start();

    CFileTransferElement& getFileTransferElement() { return *element_; }
    // The peer's whole contact id followed by the whole file name.
    std::string getKey() const;
    bool isStopped() const { return stopSending; }

    // ---- socket observer ----
    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;

protected:
    void DoCancel() override;
    void RunL() override;

private:
    void log(const std::string& text);
    void raise(TrelinkEvent type);
    void analyzeReceivedPacket();
    void analyzeV8FileRequestAnswer();
    void startFileSending();
    // 1 when a part went out, 0 at the end of the file.
    int sendFilePart();
    void writePacket(const TDesC8& packet, bool dump);
    void sendInitPacket();
    void sendP2POk();
    void sendV8PeerMSGInit();
    void sendV8FileRequest();
    void sendP2PFileInfo();
    void sendP2PFTransferStart();
    std::unique_ptr<CSocketEngine> connectTo(int port);
    void connectionFailed();
    void close();

    IEventSink& manager_;
    CTransportSettings settings_;
    std::unique_ptr<CFileTransferElement> element_;
    std::unique_ptr<CLogElement> log_;
    const CPeerCheckTable* table_;
    EngineFactory engineFactory_;
    RandomSource random_ = systemRandom;

    bool stopSending = false;
    win32::UniqueFd file_;
    std::string remoteAddress_;
    int remotePort_ = 0;
    std::unique_ptr<CSocketEngine> currentEngine_;
    std::unique_ptr<CSocketEngine> previousEngine_;

    // Receiving: the length field, then the body.
    uint8_t lengthBytes_[2] = {};
    int lengthCount_ = 0;
    bool readingLength_ = true;
    int expected_ = 0;
    TFixedBuf8<kPacketLimit> packet_;

    bool fileConnection = false;
    bool awaitingFileInit = false;
    uint16_t sequence_ = 0;
    bool endReported = false;
    bool closed_ = false;
};
