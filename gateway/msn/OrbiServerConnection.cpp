/*
 * Drives one socket engine per connect attempt, passing the connection's state to the status sink
 * and each received byte to the data sink. Four flags track the attempt: connecting, active,
 * closed and failed. connect sets them for a new try, MeConnected opens the connection, and fail
 * ends it and reports connectionLost. Because fail clears both connecting and active, at most one
 * loss is reported per connect call.
 */
#include "OrbiServerConnection.h"

#include "SocketEngine.h"

COrbiServerConnection::COrbiServerConnection(IOrbiStatusSink& status, IOrbiDataSink& data,
                                             IEventSink* logSink)
    : CBaseClass(logSink), dataSink(data), statusSink(status) {}

COrbiServerConnection::COrbiServerConnection(std::u16string host, uint32_t port, IOrbiStatusSink& status,
                                             IOrbiDataSink& data, IEventSink* logSink)
    : CBaseClass(logSink), dataSink(data), statusSink(status), port_(port) {
    setHost(host);
}

// Retired engines are freed first. The current engine is disconnected only if the connection is
// not already closed.
COrbiServerConnection::~COrbiServerConnection() {
    retiredEngines.clear();
    if (engine && !closed)
        engine->Disconnect();
    engine.reset();
}

void COrbiServerConnection::setHost(const std::u16string& newHost) {
    // A host longer than kHostSize is ignored, and the previous host stays.
    if (newHost.size() <= kHostSize)
        host = newHost;
}

bool COrbiServerConnection::connect() {
    if (host.empty()) {
        printLog("COrbiServerConnection::connect(): no host to connect to");
        return false;
    }
    connecting = true;
    failed = false;
    active = true;
    // A running engine is disconnected but kept in retiredEngines rather than freed, so the old
    // object outlives this call; all retired engines are freed in the destructor.
    if (engine) {
        engine->Disconnect();
        retiredEngines.push_back(std::move(engine));
    }
    std::string name;
    // Each UTF-16 unit keeps only its low byte. U+00E9 stays 0xE9, but U+0141 becomes 0x41, so
    // only Latin-1 names come through unchanged.
    for (char16_t unit : host)
        name += static_cast<char>(unit & 0xFF);
    engine = CSocketEngine::create(*this);
    engine->SetPort(static_cast<int>(port_));
    engine->SetServerName(TDes8(name, static_cast<int>(name.size())));
    engine->Connect();
    return true;
}

void COrbiServerConnection::disconnect() {
    // A second disconnect, or one made before MeConnected, does nothing.
    if (closed)
        return;
    closed = true;
    active = false;
    engine->Disconnect();
}

void COrbiServerConnection::write(const TDesC8& data) {
    if (!closed && engine)
        engine->Write(data);
}

void COrbiServerConnection::MeConnected() {
    connecting = false;
    closed = false;
    statusSink.connected();
}

void COrbiServerConnection::meByteReceived(uint8_t byte) {
    dataSink.byteReceived(byte);
}

void COrbiServerConnection::ConnectionFailed(int) {
    // Reported for an attempt still connecting that has not failed yet, or for an active one.
    // After fail() has cleared both, later failure callbacks for the same attempt are dropped.
    if ((connecting && !failed) || active) {
        failed = true;
        fail();
    }
}

void COrbiServerConnection::socketError(int, int) {
    // Only an active connection is ended; an error while merely connecting is left to
    // ConnectionFailed.
    if (active)
        fail();
}

void COrbiServerConnection::fail() {
    connecting = false;
    closed = true;
    active = false;
    statusSink.connectionLost();
}
