#pragma once
// What the three MSN server connections share: the socket engines, the received line, the
// transaction id, the closed and active flags and the log element. Each connection adds its own
// sending, receiving and dispatch on top.
#include "ContactElement.h"
#include "LinkTraffic.h"
#include "LogElement.h"
#include "MSNCommandLine.h"
#include "SocketObserver.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSocketEngine;
class CTransportManager;

class CMSNConnection : public CSocketObserver {
public:
    CMSNConnection(const CMSNConnection&) = delete;
    CMSNConnection& operator=(const CMSNConnection&) = delete;

    bool isClosed() const { return closed; }
    int getTransactionId() const { return transactionId; }
    // Lets every engine go without a callback: nothing of this connection reaches anyone.
    void dropEngines();
    bool meHoldsPartialUnit() const override { return commandLine.isBegun(); }
    // When bytes last came and went on the connection; none while it has no engine.
    LinkTraffic traffic() const;

protected:
    struct Texts {
        std::string_view send;        // logged before each sent line
        std::string_view receive;     // logged before each received line
        std::string_view payloadVerb; // sent without a line end: its caller writes the payload
        std::string_view prefix;      // "DS", "NS" or "SS" in the connection log lines
    };

    CMSNConnection(CTransportManager& manager, int networkId, Texts texts);
    ~CMSNConnection() override;

    void log(const std::string& text, TrelinkEvent type = TrelinkEvent::Log);
    // Builds and writes one line; false when closed, when the line is too long (logged) or when
    // the socket did not take it.
    // secret: a part of the parameters the log shows masked (a ticket, a login answer).
    bool sendLine(std::string_view verb, std::string_view parameters, bool withId,
                  std::string_view secret = {});
    // Frees the current engine and connects a new one.
    void openEngine(const std::string& host, int port);
    // closed, and the engine disconnects when it was open.
    void closeEngine();
    // Takes a byte of line mode; true when a whole line waits for dispatch (then lineDone).
    bool lineReady(uint8_t byte);
    void lineDone() { commandLine.clear(); }
    std::string word(int index) const { return TokenAt(commandLine, index); }
    // "<prefix>: ConnectionFailed(read error)" and its kin.
    void logFailure(int code);

    CTransportManager& manager;
    CMSNCommandLine commandLine;
    int transactionId = 1;
    bool closed = true;
    bool active = false;
    std::unique_ptr<CSocketEngine> engine;
    CContactElement ownContact;
    CLogElement logElement;

private:
    Texts texts;
};
