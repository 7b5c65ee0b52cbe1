/*
 * Stands in for the Yahoo transport's owner and socket engine so tests can inspect what reached
 * them. RecordingOwner flattens every event into a short string in events, except log elements,
 * whose text goes only to logs. It also keeps each secret handed to it and counts disconnections.
 * RecordingEngine accepts every connection and write without a network, appending each write to
 * stream. sent() then parses stream back into YMSG packets.
 */
#pragma once
// Recording stand-ins for what the Yahoo transport talks to: its owner and its socket engine.
#include "ContactElement.h"
#include "Descriptors.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "SocketEngine.h"
#include "YahooOwner.h"
#include "YmsgPackets.h"

#include <memory>
#include <string>
#include <vector>

namespace kavio::test::yahoo {

// Views the string's bytes as a TDes8 of the same length, with the size narrowed to int.
inline TDes8 des(const std::string& bytes) {
    return TDes8(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

class RecordingOwner : public IYahooOwner {
public:
    // The string starts with the event type. A message adds its contact id and text. A contact
    // adds its id when non-empty, its status only for type 5, and its group only for type 2 with a
    // group, so a type 2 event for "bob" in "Friends" reads "2 bob in Friends".
    void meEventReceived(CEventElement& element) override {
        const int type = element.getEventType();
        if (auto* log = dynamic_cast<CLogElement*>(&element)) {
            logs.push_back(log->getText());
            return;
        }
        std::string what = std::to_string(type);
        if (auto* message = dynamic_cast<CMessageElement*>(&element)) {
            what += " " + message->getContact().getContactId() + " " + message->getText();
        } else if (auto* contact = dynamic_cast<CContactElement*>(&element)) {
            if (!contact->getContactId().empty()) {
                what += " " + contact->getContactId();
            }
            if (type == 5) {
                what += " " + std::to_string(contact->getStatus());
            }
            if (type == 2 && !contact->getGroupName().empty()) {
                what += " in " + contact->getGroupName();
            }
        }
        events.push_back(what);
    }
    void networkDisconnected() override { ++disconnections; }
    void addSecret(const std::string& secret) override { secrets.push_back(secret); }

    std::vector<std::string> events;
    std::vector<std::string> logs;
    std::vector<std::string> secrets;
    int disconnections = 0;
};

class RecordingEngine : public CSocketEngine {
public:
    // Routes through the overridable setters so host and port are recorded the same way as direct
    // calls; the third argument is ignored and 0 always reported.
    int SetServer(const TDesC8& name, int port, int) override {
        SetPort(port);
        SetServerName(name);
        return 0;
    }
    // Never touches connected, so a disconnected engine stays disconnected after Connect.
    bool Connect() override { return true; }
    void Disconnect() override { connected = false; }
    // Reports the whole buffer as written, so callers never see a short write.
    int Write(const TDesC8& data) override {
        stream += data.toString();
        return data.Length();
    }
    void SetPort(int p) override { port = p; }
    void SetServerName(const TDesC8& name) override { host = name.toString(); }
    void SetFlag() override {}
    bool IsConnected() const override { return connected; }

    // The packets written since the last call.
    std::vector<ymsg::Packet> sent() { return ymsg::take(stream); }

    // Raw bytes of every write not yet taken by sent().
    std::string stream;
    std::string host;
    int port = 0;
    bool connected = true;
};

} // namespace kavio::test::yahoo
