/*
 * Holds what the dispatch, notification and switchboard connections share. sendLine builds a line
 * through CMSNLineBuilder, logs it with any secret masked and writes it to the socket engine.
 * lineReady feeds received bytes to the command line and logs each complete line. openEngine and
 * closeEngine start and end the socket, and the closed flag blocks sending.
 */
#include "MSNConnection.h"

#include "LogMask.h"
#include "MSNText.h"

#include "SocketEngine.h"
#include "TransportManager.h"

namespace {

// The socket engine's codes for a connection's end.
constexpr int kReadError = 0;
constexpr int kWriteError = 1;

} // namespace

CMSNConnection::CMSNConnection(CTransportManager& manager, int networkId, Texts texts)
    : manager(manager), ownContact(networkId), logElement(ownContact), texts(texts) {}

CMSNConnection::~CMSNConnection() {
    dropEngines();
}

void CMSNConnection::dropEngines() {
    engine.reset();
    closed = true;
    active = false;
}

LinkTraffic CMSNConnection::traffic() const {
    return engine ? engine->traffic() : LinkTraffic{};
}

void CMSNConnection::log(const std::string& text, TrelinkEvent type) {
    logElement.setText(text);
    logElement.setEventType(type);
    manager.meEventReceived(logElement);
}

bool CMSNConnection::sendLine(std::string_view verb, std::string_view parameters, bool withId,
                              std::string_view secret) {
    if (closed || !engine)
        return false;
    // This keeps the id from before build counts it on, so the masked log line shows the same id
    // as the line that was sent.
    int shownId = transactionId;
    const std::optional<std::string> line =
        CMSNLineBuilder::build(verb, parameters, withId, transactionId, verb != texts.payloadVerb);
    if (!line) {
        log(std::string(texts.prefix) + ": " + std::string(verb) + " not sent, the line is longer than " +
                std::to_string(CMSNLineBuilder::kSendSize) + " bytes",
            TrelinkEvent::ErrorLog);
        return false;
    }
    log(std::string(texts.send));
    if (secret.empty()) {
        log(*line);
    } else {
        std::string shown(parameters);
        // Each occurrence of the secret in the parameters is replaced by kLogMask. If the masked
        // line would not fit, kLogMask alone is logged.
        for (size_t at = shown.find(secret); at != std::string::npos; at = shown.find(secret, at + 1))
            shown.replace(at, secret.size(), kLogMask);
        log(CMSNLineBuilder::build(verb, shown, withId, shownId, verb != texts.payloadVerb)
                .value_or(kLogMask));
    }
    // A return below zero from the engine counts as the socket not taking the line.
    return engine->Write(TDes8(*line, static_cast<int>(line->size()))) >= 0;
}

void CMSNConnection::openEngine(const std::string& host, int port) {
    // Freeing an engine closes it without a callback, also from inside its own calls.
    engine = CSocketEngine::create(*this);
    engine->SetPort(port);
    engine->SetServerName(TDes8(host, static_cast<int>(host.size())));
    engine->Connect();
}

void CMSNConnection::closeEngine() {
    // Disconnect is asked only on the first close; a second call only keeps closed set.
    const bool wasOpen = !closed;
    closed = true;
    if (engine && wasOpen)
        engine->Disconnect();
}

bool CMSNConnection::lineReady(uint8_t byte) {
    switch (commandLine.takeByte(byte)) {
    case CMSNCommandLine::Feed::Complete:
        log(std::string(texts.receive));
        // The received line goes to the log through withCookieMasked with kLogMask.
        log(msn::withCookieMasked(commandLine.line(), kLogMask));
        return true;
    case CMSNCommandLine::Feed::Dropped:
        log(std::string(texts.prefix) + ": a received line longer than " +
                std::to_string(CMSNCommandLine::kLineSize) + " bytes was dropped",
            TrelinkEvent::ErrorLog);
        return false;
    case CMSNCommandLine::Feed::Pending:
        break;
    }
    return false;
}

void CMSNConnection::logFailure(int code) {
    // Codes 0 and 1 have names; any other code is logged as etc. error.
    const char* what = code == kReadError ? "read error" : code == kWriteError ? "write error" : "etc. error";
    log(std::string(texts.prefix) + ": ConnectionFailed(" + what + ")");
}
