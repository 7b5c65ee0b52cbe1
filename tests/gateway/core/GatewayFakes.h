#pragma once
// Fakes for the gateway's host side: transports that keep the transport contract (disconnection
// reasons and who calls networkDisconnected, per protocol family), a recording callback table and
// a virtual-time loop.
#include "HostCallbackTable.h"
#include "NetworkInterface.h"
#include "StaticResolver.h"
#include "TransportFactory.h"
#include "TransportManager.h"
#include "TrelinkEventPrinter.h"
#include "VirtualClock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gwfake {

// What a fake did, kept beyond its deletion.
struct Journal {
    std::vector<std::string> calls; // "<id>:<operation>"
    int made = 0;
    int deleted = 0;
    int keepAlives[4] = {0, 0, 0, 0};
    std::vector<std::string> passwordsSeen;
};

// How a protocol family records reasons and tells the manager.
enum class Family { Oscar, Msn, Yahoo };

inline Family familyOf(int id) {
    return id == 1 ? Family::Msn : id == 3 ? Family::Yahoo : Family::Oscar;
}

class FakeTransport : public CNetworkInterface {
public:
    FakeTransport(CTransportManager& manager, CTransportSettings& settings, std::shared_ptr<Journal> journal)
        : manager_(manager), settings_(settings), journal_(std::move(journal)), id_(settings.getNetworkId()) {
        ++journal_->made;
        journal_->passwordsSeen.push_back(settings.getPassword());
    }
    ~FakeTransport() override {
        ++journal_->deleted;
        // Destructors log, like the real transports.
        manager_.PrintLog("fake " + std::to_string(id_) + " closed");
    }

    void start() override {
        note("start");
        if (onStart)
            onStart(*this);
    }
    void changeStatus(int status) override { note("changeStatus " + std::to_string(status)); }
    // Written at once, as on a signed-on connection, unless the fake holds its messages.
    void sendMessage(CMessageElement& m) override {
        note("sendMessage " + m.getContact().getContactId() + " " + m.getText());
        if (holdMessages)
            held.push_back(m);
        else
            manager_.messageOutcome(m, true);
    }
    void authorizationAnswer(CContactElement& c) override {
        note("authorizationAnswer " + c.getContactId() + " " + std::to_string(toInt(c.getEventType())));
    }
    void sendAuthorizationRequest(CContactElement& c) override {
        note("sendAuthorizationRequest " + c.getContactId());
    }
    void addUser(CContactElement& c) override {
        note("addUser " + c.getContactId() + " " + c.getNick() + " " + c.getGroupName() + "/" +
             c.getGroupId());
    }
    void removeUser(CContactElement& c) override { note("removeUser " + c.getContactId()); }
    void changeNick(CContactElement& c) override {
        note("changeNick " + c.getContactId() + " " + c.getNick());
    }
    void addGroup(CContactElement& c) override { note("addGroup " + c.getGroupName()); }
    int getState() override { return reason_; }
    bool signingOn() const override { return signingOn_ && reason_ == 0; }
    // The sign-on runs from here until completeSignOn, which tells the manager.
    void beginSignOn() { signingOn_ = true; }
    void completeSignOn() {
        signingOn_ = false;
        manager_.signOnCompleted(id_);
    }
    LinkFailure linkFailure() const override { return failure_; }
    LinkTraffic traffic() const override { return linkTraffic; }
    // The socket failed for this reason: the connection is lost (reason 1).
    void failLink(LinkFailure why) {
        failure_ = why;
        disconnected(1);
    }
    void disconnected(int reason) override {
        // OSCAR keeps the last reason, MSN and Yahoo the first; MSN tells the manager of every
        // reason, the others of 1 and 2 only.
        const Family family = familyOf(id_);
        if (family == Family::Oscar || reason_ == 0)
            reason_ = reason;
        if (family == Family::Msn || reason != 3)
            manager_.networkDisconnected();
    }
    void addUserToIgnorList(CContactElement& c) override { note("addUserToIgnorList " + c.getContactId()); }
    void removeUserFromIgnorList(CContactElement& c) override {
        note("removeUserFromIgnorList " + c.getContactId());
    }
    void sendKeepAlive() override { ++journal_->keepAlives[id_]; }
    void getGroups(CContactArray& groups) override {
        CContactElement group(id_);
        group.setGroupName("fake");
        groups.Add(group);
    }
    void sendFile(CFileTransferElement&) override { note("sendFile"); }
    void acceptFile(CFileTransferElement&) override { note("acceptFile"); }
    void rejectFile(CFileTransferElement&) override { note("rejectFile"); }
    void setOption(int value) override { note("setOption " + std::to_string(value)); }
    void retire() override {
        retired_ = true;
        note("retire");
    }

    // Raises an event of this transport.
    void raise(CEventElement& element) {
        element.setNetworkId(id_);
        manager_.meEventReceived(element);
    }
    int id() const { return id_; }
    bool retired() const { return retired_; }
    CTransportSettings& settings() { return settings_; }

    std::function<void(FakeTransport&)> onStart;
    // What traffic() reports: the test moves it as bytes would come and go.
    LinkTraffic linkTraffic;
    // Messages kept, as for a connection still to open, instead of written.
    bool holdMessages = false;
    std::vector<CMessageElement> held;

private:
    void note(const std::string& what) { journal_->calls.push_back(std::to_string(id_) + ":" + what); }

    CTransportManager& manager_;
    CTransportSettings& settings_;
    std::shared_ptr<Journal> journal_;
    int id_;
    int reason_ = 0;
    bool retired_ = false;
    bool signingOn_ = false;
    LinkFailure failure_ = LinkFailure::Other;
};

// A factory of fakes for the given ids; `live` points at the newest fake of each id.
struct FakeFactory {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeTransport* []> live { new FakeTransport* [4] {} };
    std::function<void(FakeTransport&)> onStart;

    CTransportFactory make(std::initializer_list<int> ids = {0, 1, 2, 3}) {
        CTransportFactory factory;
        for (int id : ids) {
            factory.setMaker(id, [journal = journal, live = live, this](CTransportManager& manager,
                                                                        CTransportSettings& settings) {
                auto fake = std::make_unique<FakeTransport>(manager, settings, journal);
                fake->onStart = onStart;
                live[settings.getNetworkId()] = fake.get();
                return fake;
            });
        }
        return factory;
    }
};

// What the host was told, in order: "<callback> <id> [texts and numbers]".
struct HostRecord {
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;
};

inline HostRecord*& record() {
    static HostRecord* current = nullptr;
    return current;
}

inline void put(const std::string& call) {
    if (!record())
        return;
    record()->calls.push_back(call);
    if (record()->onCall)
        record()->onCall(call);
}

inline std::string text(const char* p, int32_t n) {
    return std::string(p, static_cast<size_t>(n));
}

inline HostCallbackTable recordingTable() {
    HostCallbackTable table{};
    table.contactAdded = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl, int32_t s) {
        put("contactAdded " + std::to_string(id) + " " + text(c, cl) + " " + text(n, nl) + " " +
            std::to_string(s));
    };
    table.contactRemoved = [](uint32_t id, const char* c, int32_t cl) {
        put("contactRemoved " + std::to_string(id) + " " + text(c, cl));
    };
    table.messageReceived = [](uint32_t id, const char* c, int32_t cl, const char* t, int32_t tl) {
        put("messageReceived " + std::to_string(id) + " " + text(c, cl) + " " + text(t, tl));
    };
    table.statusChanged = [](uint32_t id, const char* c, int32_t cl, int32_t s) {
        put("statusChanged " + std::to_string(id) + " " + text(c, cl) + " " + std::to_string(s));
    };
    table.transportConnected = [](uint32_t id) { put("transportConnected " + std::to_string(id)); };
    table.transportDisconnected = [](uint32_t id) { put("transportDisconnected " + std::to_string(id)); };
    table.authorizationRequest = [](uint32_t id, const char* c, int32_t cl) {
        put("authorizationRequest " + std::to_string(id) + " " + text(c, cl));
    };
    table.nickChanged = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl) {
        put("nickChanged " + std::to_string(id) + " " + text(c, cl) + " " + text(n, nl));
    };
    table.userAddedToIgnorList = [](uint32_t id, const char* c, int32_t cl) {
        put("userAddedToIgnorList " + std::to_string(id) + " " + text(c, cl));
    };
    table.userRemovedFromIgnorList = [](uint32_t id, const char* c, int32_t cl) {
        put("userRemovedFromIgnorList " + std::to_string(id) + " " + text(c, cl));
    };
    table.notice = [](uint32_t id, int32_t code) {
        put("notice " + std::to_string(id) + " " + std::to_string(code));
    };
    // Read only by a library given thirteen callbacks.
    table.messageOutcome = [](uint32_t id, const char* c, int32_t cl, int32_t written) {
        put("messageOutcome " + std::to_string(id) + " " + text(c, cl) + " " + std::to_string(written));
    };
    return table;
}

// A loop in virtual time on this thread.
struct VirtualLoop {
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};

    // Moves time on in 10 ms steps, serving the loop at each.
    void run(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            loop.processEvents(0);
        }
    }
    void turn() { loop.processEvents(0); }
};

} // namespace gwfake
