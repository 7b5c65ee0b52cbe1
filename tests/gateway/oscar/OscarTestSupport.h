/*
 * des and str turn test byte strings into descriptors and back. RecordingSink keeps every event
 * with a text picked by the element's kind, copies messages and contact elements, and records
 * own-kind users. It also serves contact lookups from its map while counting them.
 * RecordingNetwork records each link callback, and RecordingEngine keeps each write as one frame
 * in memory. Tests read these public fields after feeding bytes through the reader and writer.
 */
#pragma once
// Crossings between test byte strings and descriptors, and recording stand-ins for what the
// OSCAR connection talks to: the transport manager, the transport object and the socket engine.
#include "AIMNetworkLink.h"
#include "ContactElement.h"
#include "Descriptors.h"
#include "EventSink.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "SocketEngine.h"
#include "TrelinkEventPrinter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kavio::test {

inline TDes8 des(const std::string& bytes) {
    // Builds the descriptor from the string's bytes, with the length cast to int.
    return TDes8(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

inline std::string str(const TDesC8& d) {
    return d.toString();
}

struct RecordedEvent {
    TrelinkEvent type;
    int networkId;
    // The log or message text, or the contact id of a contact element.
    std::string text;
};

class RecordingSink : public IEventSink {
public:
    void meEventReceived(CEventElement& element) override {
        // The text is picked in the order log, message, contact; any other element keeps an empty
        // text.
        std::string text;
        if (auto* log = dynamic_cast<CLogElement*>(&element)) {
            text = log->getText();
        } else if (auto* message = dynamic_cast<CMessageElement*>(&element)) {
            text = message->getText();
        } else if (auto* contact = dynamic_cast<CContactElement*>(&element)) {
            text = contact->getContactId();
        }
        events.push_back({element.getEventType(), element.getNetworkId(), text});
        // Events gets every element. A message element lands in messages only with event
        // MessageReceived, and every contact element lands in contacts.
        if (auto* message = dynamic_cast<CMessageElement*>(&element);
            message && element.getEventType() == TrelinkEvent::MessageReceived) {
            messages.push_back(*message);
        } else if (auto* contact = dynamic_cast<CContactElement*>(&element)) {
            contacts.push_back(*contact);
        }
    }
    void PrintLog(const std::string& text) override { printed.push_back(text); }
    // The network id is ignored, and every call counts, found or not. The pointer refers to the
    // map entry, which std::map leaves in place when other entries are inserted.
    CContactElement* findContact(int, const std::string& contactId) override {
        ++lookups;
        auto it = store.find(contactId);
        return it == store.end() ? nullptr : &it->second;
    }
    void addOrbiUser(const CContactElement& contact) override { orbiUsers.push_back(contact.getContactId()); }

    // Texts of the events of one type, in order.
    std::vector<std::string> texts(TrelinkEvent type) const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.type == type) {
                out.push_back(e.text);
            }
        }
        return out;
    }
    std::vector<TrelinkEvent> types() const {
        std::vector<TrelinkEvent> out;
        for (const auto& e : events) {
            out.push_back(e.type);
        }
        return out;
    }
    // Matches the whole text exactly, and only on Log and ErrorLog events.
    bool logged(const std::string& text) const {
        for (const auto& e : events) {
            if ((e.type == TrelinkEvent::Log || e.type == TrelinkEvent::ErrorLog) && e.text == text) {
                return true;
            }
        }
        return false;
    }

    std::vector<RecordedEvent> events;
    std::vector<std::string> printed;
    // Copies of the messages (event 4) and of every contact element reported.
    std::vector<CMessageElement> messages;
    std::vector<CContactElement> contacts;
    // The manager's contact store, by contact id.
    std::map<std::string, CContactElement> store;
    // Calls of findContact.
    int lookups = 0;
    std::vector<std::string> orbiUsers;
};

class RecordingNetwork : public IAIMNetworkLink {
public:
    int getState() override { return state; }
    // The reason also becomes the state that getState returns.
    void disconnected(int reason) override {
        reasons.push_back(reason);
        state = reason;
    }

    void applyStatusAtSignOn(int status) override { signOnStatuses.push_back(status); }
    void bosEngineCreated(CSocketEngine* engine) override { bosEngine = engine; }
    void messageRefused(uint32_t requestId, uint16_t code) override {
        messageAnswers.push_back("refused " + std::to_string(requestId) + " " + std::to_string(code));
    }
    void icbmParamsAnswered(uint32_t requestId) override {
        messageAnswers.push_back("params " + std::to_string(requestId));
    }
    void messageAcknowledged(uint64_t cookie) override {
        messageAnswers.push_back("acknowledged " + std::to_string(cookie));
    }

    int state = 0;
    std::vector<int> reasons;
    std::vector<int> signOnStatuses;
    CSocketEngine* bosEngine = nullptr;
    // The server's answers about messages, as "refused <id> <code>", "params <id>" and
    // "acknowledged <cookie>".
    std::vector<std::string> messageAnswers;
};

class RecordingEngine : public CSocketEngine {
public:
    // Goes through the overridden setters, ignores the third argument and always reports 0.
    int SetServer(const TDesC8& name, int port, int) override {
        SetPort(port);
        SetServerName(name);
        return 0;
    }
    // Always succeeds and marks the engine connected.
    bool Connect() override { return connected = true; }
    void Disconnect() override { connected = false; }
    int Write(const TDesC8& data) override {
        // Each call is one frame holding the given bytes, and the whole length is reported as
        // written.
        frames.push_back(data.toString());
        return data.Length();
    }
    void SetPort(int p) override { port = p; }
    void SetServerName(const TDesC8& name) override { host = name.toString(); }
    void SetFlag() override {}
    bool IsConnected() const override { return connected; }

    std::vector<std::string> frames;
    std::string host;
    int port = 0;
    bool connected = false;
};

// Makes RecordingEngines for the reader and remembers the last one.
struct RecordingEngineFactory {
    RecordingEngine* last = nullptr;
    int made = 0;
    // The maker ignores the observer and hands the engine's ownership to the caller, keeping only
    // a raw pointer in last. It captures this, so the factory must outlive it.
    auto make() {
        return [this](CSocketObserver&) -> std::unique_ptr<CSocketEngine> {
            auto engine = std::make_unique<RecordingEngine>();
            last = engine.get();
            ++made;
            return engine;
        };
    }
};

} // namespace kavio::test
