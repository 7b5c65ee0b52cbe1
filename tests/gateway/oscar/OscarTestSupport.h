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

#include <cstdint>
#include <string>
#include <vector>

namespace kavio::test {

inline TDes8 des(const std::string& bytes) {
    return TDes8(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

inline std::string str(const TDesC8& d) {
    return d.toString();
}

struct RecordedEvent {
    int type;
    int networkId;
    // The log or message text, or the contact id of a contact element.
    std::string text;
};

class RecordingSink : public IEventSink {
public:
    void meEventReceived(CEventElement& element) override {
        std::string text;
        if (auto* log = dynamic_cast<CLogElement*>(&element)) {
            text = log->getText();
        } else if (auto* message = dynamic_cast<CMessageElement*>(&element)) {
            text = message->getText();
        } else if (auto* contact = dynamic_cast<CContactElement*>(&element)) {
            text = contact->getContactId();
        }
        events.push_back({element.getEventType(), element.getNetworkId(), text});
    }
    void PrintLog(const std::string& text) override { printed.push_back(text); }

    // Texts of the events of one type, in order.
    std::vector<std::string> texts(int type) const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.type == type) {
                out.push_back(e.text);
            }
        }
        return out;
    }
    std::vector<int> types() const {
        std::vector<int> out;
        for (const auto& e : events) {
            out.push_back(e.type);
        }
        return out;
    }
    bool logged(const std::string& text) const {
        for (const auto& e : events) {
            if ((e.type == 1 || e.type == 7) && e.text == text) {
                return true;
            }
        }
        return false;
    }

    std::vector<RecordedEvent> events;
    std::vector<std::string> printed;
};

class RecordingNetwork : public IAIMNetworkLink {
public:
    int getState() override { return state; }
    void disconnected(int reason) override {
        reasons.push_back(reason);
        state = reason;
    }

    int state = 0;
    std::vector<int> reasons;
};

class RecordingEngine : public CSocketEngine {
public:
    int SetServer(const TDesC8& name, int port, int) override {
        SetPort(port);
        SetServerName(name);
        return 0;
    }
    bool Connect() override { return connected = true; }
    void Disconnect() override { connected = false; }
    int Write(const TDesC8& data) override {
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

} // namespace kavio::test
