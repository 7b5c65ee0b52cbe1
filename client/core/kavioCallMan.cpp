/*
 * Connects the engine's call and chat callbacks to the TKAV2CallMan events, and sends the
 * manager's calls and commands back to the engine. Each free callback turns the engine's C strings
 * and raw ids into std::string, then forwards the data through withManager to a *Callback method
 * of CallMan. That method fires the matching event, but only if a handler is assigned. Call,
 * DirectCall and JoinConference all go through connect, which picks the destroy, established and
 * status callbacks by call kind. roomChannels_ holds the room's conference channels and the calls
 * accepted as public. Channel ends remove them, and LeaveRoom clears the set and destroys each
 * one.
 */
#include "kavioCallMan.h"

#include "KAVIOConMan.h"
#include "KAVIOConManCallbacks.h"
#include "UserId.h"
#include "dwyco.h"
#include "kavioVideoWindows.h"

#include <string>
#include <string_view>
#include <utility>

// The constructor sets this. The destructor clears it only while it still points to that instance.
// Every callback reads it again on each call, so callbacks that arrive after destruction do
// nothing.
TKAV2CallMan* CallMan = nullptr;

namespace {

int flag(bool value) {
    return value ? 1 : 0;
}

std::string text(const char* s) {
    // A null pointer from the engine becomes an empty string, because constructing std::string
    // from null is undefined.
    return s ? std::string(s) : std::string();
}

std::string uidHex(const char* uid, int len) {
    // A null pointer or any length other than UserId::Size gives an empty id. For example, len_uid
    // 0 gives "".
    if (!uid || len != static_cast<int>(UserId::Size))
        return std::string();
    const auto id = UserId::fromBytes(std::string_view(uid, UserId::Size));
    // Bytes that UserId::fromBytes rejects also give an empty string rather than partial hex.
    return id ? id->hex() : std::string();
}

// The video window layer of the connection manager, when both are there.
TKAV2VideoWindows* videoWindows() {
    // Either link in the chain can be missing, so every caller tests the result before using it.
    return ConMan ? ConMan->VideoMan.get() : nullptr;
}

// Runs the call manager's part of a callback, when the manager is still there.
template <class F>
void withManager(const char* name, F&& f) noexcept {
    // CallMan is read inside the guarded body, so a manager destroyed in the meantime is skipped.
    // The free callback still returns its own fixed value either way.
    KAVIOConManCallbacks::Guarded(name, [&] {
        if (TKAV2CallMan* m = CallMan)
            f(*m);
    });
}

// The 10 bytes sent for a user id text: "0", or a text that is no user id, sends none (zeros).
std::string uidBytes(const std::string& userId) {
    // "0" is taken as an explicit "none" and never parsed. Any text that fromHex rejects, such as
    // "abc", falls through to ten zero bytes, just like "0".
    if (userId != "0")
        if (const auto id = UserId::fromHex(userId))
            return id->bytes();
    return std::string(UserId::Size, '\0');
}

// Sent one line at a time under the sender name "<<SYS>>" when the engine opens a public chat.
const char* const kPublicChatGreeting[] = {
    " ==================================",   " You have entered public chat mode.",
    " ==================================",   " You can Double-Click a video window",
    " to toggle between 160 x 120 and the ", " original sending video size.",
    " ==================================",
};

} // namespace

// ---- The engine's callbacks ------------------------------------------------------------------

namespace kavioCallManCallbacks {

void CallAppearance(int chan_id, const char* name, const char* location, const char* uid, int len_uid) {
    withManager("call appearance", [&](TKAV2CallMan& m) {
        m.CallAppearanceCallback(chan_id, text(name), text(location), uidHex(uid, len_uid));
    });
}

int CallAppearanceDeath(int chan_id) {
    withManager("call appearance death", [&](TKAV2CallMan& m) { m.CallAppearanceDeathCallback(chan_id); });
    // Returns 0 whether or not a manager received the event.
    return 0;
}

void CallAcceptance(int chan_id, const char* name, const char* location, const char* uid, int len_uid) {
    withManager("call acceptance", [&](TKAV2CallMan& m) {
        m.CallAcceptanceCallback(chan_id, text(name), text(location), uidHex(uid, len_uid));
    });
}

void PrivateChatInit(int chan_id, int ui_id, const char* t) {
    withManager("private chat init",
                [&](TKAV2CallMan& m) { m.PrivateChatInitCallback(chan_id, ui_id, text(t)); });
}

int PrivateChatDisplay(int ui_id, const char* com, int arg1, int arg2, const char* str, int len) {
    withManager("private chat display",
                [&](TKAV2CallMan& m) { m.PrivateChatDisplayCallback(ui_id, com, arg1, arg2, str, len); });
    // Returns 1 whether or not a handler ran.
    return 1;
}

int PublicChatInit(int ui_id) {
    withManager("public chat init", [&](TKAV2CallMan& m) { m.PublicChatInitCallback(ui_id); });
    // Hands ui_id back unchanged; the manager has stored it as PublicChatId.
    return ui_id;
}

int PublicChatDisplay(const char* name, const char* t) {
    withManager("public chat display",
                [&](TKAV2CallMan& m) { m.PublicChatDisplayCallback(text(name), text(t)); });
    return 1;
}

int PrivateChannelDestroy(int chan_id, void*) {
    // The only difference from PublicChannelDestroy is the Private flag passed on: true here,
    // false there.
    withManager("channel destroy", [&](TKAV2CallMan& m) { m.ChannelDestroyCallback(chan_id, true); });
    return 0;
}

int PublicChannelDestroy(int chan_id, void*) {
    withManager("channel destroy", [&](TKAV2CallMan& m) { m.ChannelDestroyCallback(chan_id, false); });
    return 0;
}

void PrivateCallEstablished(int chan_id, void*, const char* uid, int len_uid) {
    withManager("call established", [&](TKAV2CallMan& m) {
        // The last two arguments are (Private, Direct): a private call passes (true,false), a
        // direct call (true,true) and a conference (false,false).
        m.CallEstablishedCallback(chan_id, uidHex(uid, len_uid), true, false);
    });
}

void DirectCallEstablished(int chan_id, void*, const char* uid, int len_uid) {
    withManager("call established", [&](TKAV2CallMan& m) {
        m.CallEstablishedCallback(chan_id, uidHex(uid, len_uid), true, true);
    });
}

void ConferenceEstablished(int chan_id, void*, const char* uid, int len_uid) {
    withManager("call established", [&](TKAV2CallMan& m) {
        m.CallEstablishedCallback(chan_id, uidHex(uid, len_uid), false, false);
    });
}

void PrivateCallStatus(int chan_id, const char* t, int, void*) {
    // The percent argument is ignored; only the text is passed on.
    withManager("call status", [&](TKAV2CallMan& m) { m.CallStatusCallback(chan_id, text(t), true, false); });
}

void DirectCallStatus(int chan_id, const char* t, int, void*) {
    withManager("call status", [&](TKAV2CallMan& m) { m.CallStatusCallback(chan_id, text(t), true, true); });
}

void ConferenceStatus(int chan_id, const char* t, int, void*) {
    withManager("call status",
                [&](TKAV2CallMan& m) { m.CallStatusCallback(chan_id, text(t), false, false); });
}

} // namespace kavioCallManCallbacks

// ---- The manager -------------------------------------------------------------------------------

namespace cb = kavioCallManCallbacks;

// Registers only the global callbacks here. The per-connection callbacks are given in connect, and
// CallAcceptanceCallback re-registers per-channel destroy callbacks.
TKAV2CallMan::TKAV2CallMan() {
    dwyco_set_private_chat_init_callback(cb::PrivateChatInit);
    dwyco_set_public_chat_init_callback(cb::PublicChatInit);
    dwyco_set_private_chat_display_callback(cb::PrivateChatDisplay);
    dwyco_set_public_chat_display_callback(cb::PublicChatDisplay);
    dwyco_set_call_appearance_callback(cb::CallAppearance);
    dwyco_set_call_acceptance_callback(cb::CallAcceptance);
    dwyco_set_call_appearance_death_callback(cb::CallAppearanceDeath);
    ConferenceChannel = -1;
    CallMan = this;
}

TKAV2CallMan::~TKAV2CallMan() {
    // An older instance destroyed after a newer one was published leaves the newer one reachable.
    if (CallMan == this)
        CallMan = nullptr;
}

void TKAV2CallMan::SetCallAccept(int AudioCallLimit, int UserLimit, int AudioFlag, int PrivateChatLimit,
                                 bool AutoAccept, bool ScreeningOn, bool AcceptOther,
                                 const std::string& ScreeningPassword, bool NoVideo) {
    // UserLimit is passed in two positions, and NoVideo zeroes only the first of them. The 500 and
    // the two trailing zeros are fixed values. Each bool becomes 0 or 1 through flag.
    dwyco_set_call_accept(AudioCallLimit, 500, NoVideo ? 0 : UserLimit, AudioFlag, UserLimit,
                          PrivateChatLimit, ScreeningPassword.c_str(), flag(AutoAccept), flag(ScreeningOn),
                          flag(AcceptOther), 0, 0);
}

int TKAV2CallMan::AcceptCall(int ChanId) {
    return dwyco_call_accept(ChanId);
}

int TKAV2CallMan::RejectCall(int ChanId, bool Block) {
    return dwyco_call_reject(ChanId, flag(Block));
}

void TKAV2CallMan::HangupAllCalls() {
    dwyco_hangup_all_calls();
}

int TKAV2CallMan::DestroyChannel(int ChanId) {
    return dwyco_destroy_channel(ChanId);
}

int TKAV2CallMan::DestroyByUIId(int UIId) {
    return dwyco_destroy_by_ui_id(UIId);
}

void TKAV2CallMan::Call(const std::string& Host, const std::string& UserID, const std::string& Password,
                        bool NoAudio, bool NoVideo) {
    connect(Kind::Private, Host, uidBytes(UserID), Password, NoAudio, NoVideo);
}

void TKAV2CallMan::DirectCall(const std::string& Host, const std::string& Password, bool NoAudio,
                              bool NoVideo) {
    // A direct call carries no user id, so it sends the same all-zero bytes that "0" produces in
    // Call.
    connect(Kind::Direct, Host, std::string(UserId::Size, '\0'), Password, NoAudio, NoVideo);
}

void TKAV2CallMan::JoinConference(const std::string& Host, const std::string& UserID, bool NoAudio,
                                  bool NoVideo) {
    // A conference join sends an empty password.
    connect(Kind::Conference, Host, uidBytes(UserID), std::string(), NoAudio, NoVideo);
}

void TKAV2CallMan::connect(Kind kind, const std::string& Host, const std::string& UidBytes,
                           const std::string& Password, bool NoAudio, bool NoVideo) {
    // Single-element arrays with a count of 1. The pointers point into Host and UidBytes, so they
    // are valid only for the duration of this call. UidBytes is read as UserId::Size raw bytes,
    // which may include zeros.
    const char* hosts[1] = {Host.c_str()};
    const char* uids[1] = {UidBytes.data()};
    // The audio flag fills two argument positions in every connect below.
    const int video = NoVideo ? 0 : 1;
    const int audio = NoAudio ? 0 : 1;
    switch (kind) {
    case Kind::Private:
        // Private and direct calls differ only in their established and status callbacks. Both
        // pass null user arguments and end with the private destroy callback.
        dwyco_connect_all(hosts, uids, 1, cb::PrivateChannelDestroy, nullptr, cb::PrivateCallEstablished,
                          nullptr, cb::PrivateCallStatus, nullptr, video, 1, audio, audio, 1, 0,
                          Password.c_str());
        break;
    case Kind::Direct:
        dwyco_connect_all(hosts, uids, 1, cb::PrivateChannelDestroy, nullptr, cb::DirectCallEstablished,
                          nullptr, cb::DirectCallStatus, nullptr, video, 1, audio, audio, 1, 0,
                          Password.c_str());
        break;
    case Kind::Conference: {
        // Conferences pass &ConferenceChannel as the user argument of the destroy and established
        // callbacks, and swap the flag pair to 0,1. The returned channel id is recorded only if it
        // is non-negative.
        const int chan =
            dwyco_connect_all(hosts, uids, 1, cb::PublicChannelDestroy, &ConferenceChannel,
                              cb::ConferenceEstablished, &ConferenceChannel, cb::ConferenceStatus, nullptr,
                              video, 1, audio, audio, 0, 1, Password.c_str());
        if (chan >= 0)
            roomChannels_.insert(chan);
        break;
    }
    }
}

int TKAV2CallMan::CommandFromKeyboard(int UIId, int Com, int Arg1, int Arg2, const char* Str, int Len) {
    return dwyco_command_from_keyboard(UIId, Com, Arg1, Arg2, Str, Len);
}

void TKAV2CallMan::SetSelectiveChatRecipient(const std::string& UserID, bool Enable) {
    // Text that is not a valid id makes no engine call at all.
    const auto id = UserId::fromHex(UserID);
    if (!id)
        return;
    // The bytes are kept in a named local so that data() stays valid through the engine call.
    const std::string bytes = id->bytes();
    dwyco_selective_chat_recipient_enable(bytes.data(), static_cast<int>(UserId::Size), flag(Enable));
}

void TKAV2CallMan::SetSelectiveChat(bool Enable) {
    dwyco_selective_chat_enable(flag(Enable));
}

void TKAV2CallMan::ResetSelectiveChatRecipients() {
    dwyco_reset_selective_chat_recipients();
}

void TKAV2CallMan::SendChatLine(const std::string& Text) {
    // Sends to PublicChatId even while it is -1. The text is passed with an explicit length, not
    // as a terminated string.
    dwyco_line_from_keyboard(PublicChatId, Text.data(), static_cast<int>(Text.size()));
}

void TKAV2CallMan::LeaveRoom() {
    // Detaching the set first keeps the loop valid even if destroy callbacks erase from
    // roomChannels_ while DestroyChannel runs.
    const std::set<int> channels = std::exchange(roomChannels_, {});
    for (int chan : channels)
        DestroyChannel(chan);
    PublicChatId = -1;
}

// ---- What the callbacks hand on ----------------------------------------------------------------

void TKAV2CallMan::CallAppearanceCallback(int ChanId, const std::string& Name, const std::string& Location,
                                          const std::string& UID) {
    if (OnCallAppearance)
        OnCallAppearance(Name, Location, ChanId, UID);
}

void TKAV2CallMan::CallAppearanceDeathCallback(int ChanId) {
    if (OnCallAppearanceDeath)
        OnCallAppearanceDeath(ChanId);
}

void TKAV2CallMan::CallAcceptanceCallback(int ChanId, const std::string& Name, const std::string& Location,
                                          const std::string& UID) {
    // The window is named even when no acceptance handler is assigned.
    if (TKAV2VideoWindows* windows = videoWindows())
        windows->SetWindowCaption(ChanId, Name);
    if (!OnCallAcceptance)
        return;
    // Starts as true, and the handler may set it to false through the reference.
    bool isPrivate = true;
    OnCallAcceptance(ChanId, Name, Location, UID, isPrivate);
    // Public calls join roomChannels_ so that LeaveRoom ends them too.
    if (!isPrivate)
        roomChannels_.insert(ChanId);
    // Replaces the channel's destroy callback so that the end report carries the privacy the
    // handler chose. Without a handler this step is skipped.
    dwyco_set_channel_destroy_callback(
        ChanId, isPrivate ? cb::PrivateChannelDestroy : cb::PublicChannelDestroy, nullptr);
}

std::string TKAV2CallMan::PrivateChatCaption(int ChanId, int UIId, const std::string& Text) {
    // Channel 0 together with UI 0 is captioned "Preview" whatever the text says.
    if (ChanId == 0 && UIId == 0)
        return "Preview";
    static constexpr std::string_view marker = "private w/";
    std::string caption;
    size_t from = 0;
    // Removes every occurrence of the marker. For example, "a private w/b private w/c" becomes "a
    // b c": "a " is appended and from becomes 12, then "b " is appended, and finally the tail "c"
    // is appended.
    for (size_t at = Text.find(marker); at != std::string::npos; at = Text.find(marker, from)) {
        caption.append(Text, from, at - from);
        from = at + marker.size();
    }
    caption.append(Text, from, std::string::npos);
    return caption;
}

void TKAV2CallMan::PrivateChatInitCallback(int ChanId, int UIId, const std::string& Text) {
    // The caption is set before the event fires.
    if (TKAV2VideoWindows* windows = videoWindows())
        windows->SetWindowCaption(ChanId, PrivateChatCaption(ChanId, UIId, Text));
    if (OnPrivateChatInit)
        OnPrivateChatInit(UIId, ChanId, Text);
}

void TKAV2CallMan::PrivateChatDisplayCallback(int UIId, const char* Com, int Arg1, int Arg2, const char* Str,
                                              int Len) {
    if (OnPrivateChatDisplay)
        OnPrivateChatDisplay(UIId, Com, Arg1, Arg2, Str, Len);
}

void TKAV2CallMan::PublicChatInitCallback(int Id) {
    // Recorded before the greeting so that a handler calling SendChatLine reaches the new chat.
    PublicChatId = Id;
    // All seven greeting lines are sent, each as a separate event.
    for (const char* line : kPublicChatGreeting) {
        // A handler may unassign itself on the way.
        if (OnPublicChatLine)
            OnPublicChatLine("<<SYS>>", line);
    }
}

void TKAV2CallMan::PublicChatDisplayCallback(const std::string& Name, const std::string& Text) {
    if (OnPublicChatLine)
        OnPublicChatLine(Name, Text);
}

void TKAV2CallMan::ChannelDestroyCallback(int ChanId, bool Private) {
    // Erased first so that roomChannels_ holds only live channels; erasing an id that is not
    // present is a no-op.
    roomChannels_.erase(ChanId);
    if (TKAV2VideoWindows* windows = videoWindows())
        windows->CloseChannelWindow(ChanId, ConMan->ConferenceMode);
    if (OnChannelDestroyed)
        OnChannelDestroyed(ChanId, Private);
}

void TKAV2CallMan::CallEstablishedCallback(int ChanId, const std::string& UID, bool Private, bool Direct) {
    if (OnCallEstablished)
        OnCallEstablished(ChanId, UID, Private, Direct);
}

void TKAV2CallMan::CallStatusCallback(int ChanId, const std::string& Text, bool Private, bool Direct) {
    if (OnCallStatus)
        OnCallStatus(ChanId, Text, Private, Direct);
}
