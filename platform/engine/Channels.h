#pragma once
// Call channels: calls placed with dwyco_connect_all, incoming calls waiting for an answer,
// and the established channels with their video stream, private chat and public chat. Each
// stage of a call runs at a later service step, so callbacks never fire inside the call that
// caused them.
#include "dwyco.h"

#include <map>
#include <set>
#include <string>

namespace kavio::engine {

struct Channel {
    int id = -1;
    int uiId = -1;
    std::string uid; // the peer, 10 bytes (zeros when unknown)
    std::string name;
    std::string location;
    bool incoming = false;
    bool established = false;
    bool conference = false; // a room channel with public chat
    bool privateChat = false;
    bool video = false; // the peer's video is shown
    bool echo = false;  // the peer sends back what it gets (a loopback user)
    DwycoChannelDestroyCallback destroyCb = nullptr;
    void* destroyArg = nullptr;
    DwycoCallEstablishedCallback establishedCb = nullptr;
    void* establishedArg = nullptr;
    DwycoCallStatusCallback statusCb = nullptr;
    void* statusArg = nullptr;
};

// One target of dwyco_connect_all with the options and callbacks of the call.
struct CallRequest {
    std::string host;
    std::string uid;
    std::string password;
    bool video = false;
    bool privateChat = false;
    bool publicChat = false;
    DwycoChannelDestroyCallback destroyCb = nullptr;
    void* destroyArg = nullptr;
    DwycoCallEstablishedCallback establishedCb = nullptr;
    void* establishedArg = nullptr;
    DwycoCallStatusCallback statusCb = nullptr;
    void* statusArg = nullptr;
};

class Channels {
public:
    // Places a call; returns its channel id.
    int connect(const CallRequest& r);
    // Registers an incoming call; false for a caller blocked during this run.
    bool incoming(int chanId, const std::string& name, const std::string& location, const std::string& uid);
    void incomingGone(int chanId);
    bool accept(int chanId);
    bool reject(int chanId, bool block);
    bool destroy(int chanId);
    bool destroyByUi(int uiId);
    void hangupAll();
    bool setDestroyCallback(int chanId, DwycoChannelDestroyCallback cb, void* arg);
    bool keyboard(int uiId, int com, int arg1, int arg2, const char* str, int len);
    bool chatLine(int id, const std::string& line);
    // The public chat of the room the account entered: open from the entry on, also while no
    // call into the room is connected, until the account leaves the server.
    // Fresh: the chat of another room than the one open, which ends.
    void openRoomChat(bool fresh);
    void closeRoomChat();

    void setSelective(bool on) { selective_ = on; }
    void setRecipient(const std::string& uid, bool on);
    void resetRecipients() { recipients_.clear(); }

    const Channel* find(int chanId) const;
    int count() const { return static_cast<int>(channels_.size()); }
    int publicChatId() const { return publicChatId_; }
    void clear();

private:
    void establish(int chanId);
    void status(int chanId, const std::string& text, int percent);
    Channel* byUi(int uiId);

    std::map<int, Channel> channels_;
    int nextId_ = 1;
    int publicChatId_ = -1;
    bool roomChat_ = false; // publicChatId_ is the room's, not a channel's
    bool selective_ = false;
    std::set<std::string> recipients_;
    std::set<std::string> blocked_; // callers rejected with the block flag, for this run
};

} // namespace kavio::engine
