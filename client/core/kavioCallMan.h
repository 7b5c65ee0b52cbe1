#pragma once
// The engine's calls and chats: the call-acceptance policy, placing calls (to a user, to an
// address, into a room's conference), answering and ending them, selective and public chat.
// The engine's call and chat callbacks reach the manager through the global CallMan and come
// out as its events; the video windows of a call are named and closed through the connection
// manager's video window manager.
//
// Events are fired only when assigned. Everything runs on the GUI thread.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

// An incoming call asks to be answered; UID is 20 hexadecimal digits, empty when the engine
// gave no proper id.
using TCallAppearanceEvent = std::function<void(const std::string& Name, const std::string& Location,
                                                int ChanId, const std::string& UID)>;
using TCallChannelEvent = std::function<void(int ChanId)>;
// The handler decides whether the channel is private (Private comes in true).
using TCallAcceptanceEvent = std::function<void(
    int ChanId, const std::string& Name, const std::string& Location, const std::string& UID, bool& Private)>;
using TChannelDestroyedEvent = std::function<void(int ChanId, bool Private)>;
using TCallEstablishedEvent =
    std::function<void(int ChanId, const std::string& UID, bool Private, bool Direct)>;
using TCallStatusEvent = std::function<void(int ChanId, const std::string& Text, bool Private, bool Direct)>;
using TPrivateChatInitEvent = std::function<void(int UIId, int ChanId, const std::string& Text)>;
using TPublicChatLineEvent = std::function<void(const std::string& Name, const std::string& Text)>;
// The engine's values unchanged; Com and Str are the engine's pointers, valid only during the
// call, and Str is Len bytes long.
using TPrivateChatDisplayEvent =
    std::function<void(int UIId, const char* Com, int Arg1, int Arg2, const char* Str, int Len)>;

class TKAV2CallMan {
public:
    // Registers the call and chat callbacks with the engine (they may be registered before the
    // engine starts) and publishes the manager in CallMan.
    TKAV2CallMan();
    // From the first step on no engine callback reaches this manager.
    ~TKAV2CallMan();
    TKAV2CallMan(const TKAV2CallMan&) = delete;
    TKAV2CallMan& operator=(const TKAV2CallMan&) = delete;

    void SetCallAccept(int AudioCallLimit, int UserLimit, int AudioFlag, int PrivateChatLimit,
                       bool AutoAccept, bool ScreeningOn, bool AcceptOther,
                       const std::string& ScreeningPassword, bool NoVideo);
    int AcceptCall(int ChanId);
    // Block turns the caller away for the rest of the session.
    int RejectCall(int ChanId, bool Block);
    void HangupAllCalls();
    int DestroyChannel(int ChanId);
    int DestroyByUIId(int UIId);

    // UserID is 20 hexadecimal digits, or "0" for none; an id that is neither is sent as none.
    void Call(const std::string& Host, const std::string& UserID, const std::string& Password, bool NoAudio,
              bool NoVideo);
    void DirectCall(const std::string& Host, const std::string& Password, bool NoAudio, bool NoVideo);
    void JoinConference(const std::string& Host, const std::string& UserID, bool NoAudio, bool NoVideo);

    int CommandFromKeyboard(int UIId, int Com, int Arg1, int Arg2, const char* Str, int Len);
    // An id that is not 20 hexadecimal digits makes no engine call.
    void SetSelectiveChatRecipient(const std::string& UserID, bool Enable);
    void SetSelectiveChat(bool Enable);
    void ResetSelectiveChatRecipients();
    // Goes to the public chat the engine last opened (-1 before any).
    void SendChatLine(const std::string& Text);
    // Leaving a room: ends its calls (the conference calls placed and the calls taken as the
    // room's) and forgets its chat, which the engine ends.
    void LeaveRoom();

    // What the engine's callbacks hand on.
    void CallAppearanceCallback(int ChanId, const std::string& Name, const std::string& Location,
                                const std::string& UID);
    void CallAppearanceDeathCallback(int ChanId);
    // Names the channel's window; with a handler assigned, the channel's end is reported as
    // private or public as the handler decided.
    void CallAcceptanceCallback(int ChanId, const std::string& Name, const std::string& Location,
                                const std::string& UID);
    void PrivateChatInitCallback(int ChanId, int UIId, const std::string& Text);
    void PrivateChatDisplayCallback(int UIId, const char* Com, int Arg1, int Arg2, const char* Str, int Len);
    void PublicChatInitCallback(int Id);
    void PublicChatDisplayCallback(const std::string& Name, const std::string& Text);
    void ChannelDestroyCallback(int ChanId, bool Private);
    void CallEstablishedCallback(int ChanId, const std::string& UID, bool Private, bool Direct);
    void CallStatusCallback(int ChanId, const std::string& Text, bool Private, bool Direct);

    // The caption of a private chat's video window for the engine's init text.
    static std::string PrivateChatCaption(int ChanId, int UIId, const std::string& Text);

    // Its address is the user argument of the conference callbacks.
    int32_t ConferenceChannel = -1;

    TCallAppearanceEvent OnCallAppearance;
    TCallChannelEvent OnCallAppearanceDeath;
    TCallAcceptanceEvent OnCallAcceptance;
    TChannelDestroyedEvent OnChannelDestroyed;
    TCallEstablishedEvent OnCallEstablished;
    TCallStatusEvent OnCallStatus;
    TPrivateChatInitEvent OnPrivateChatInit;
    TPublicChatLineEvent OnPublicChatLine;
    TPrivateChatDisplayEvent OnPrivateChatDisplay;

    // The public chat the engine last opened; -1 until then.
    int32_t PublicChatId = -1;

private:
    enum class Kind { Private, Direct, Conference };
    void connect(Kind kind, const std::string& Host, const std::string& UidBytes, const std::string& Password,
                 bool NoAudio, bool NoVideo);

    // The channels of the room the client is in, until their end is reported.
    std::set<int> roomChannels_;
};

// The one call manager while it exists; the engine's call callbacks reach it through here.
extern TKAV2CallMan* CallMan;

// The call manager's engine callbacks. Each finds the manager through CallMan (doing nothing
// but returning its value once it is gone) and lets no exception return into the engine: one is
// written to the debug log and dropped. A user id that is not exactly 10 bytes is handed on as
// missing (empty).
namespace kavioCallManCallbacks {

void CallAppearance(int chan_id, const char* name, const char* location, const char* uid, int len_uid);
int CallAppearanceDeath(int chan_id);
void CallAcceptance(int chan_id, const char* name, const char* location, const char* uid, int len_uid);
void PrivateChatInit(int chan_id, int ui_id, const char* text);
int PrivateChatDisplay(int ui_id, const char* com, int arg1, int arg2, const char* str, int len);
int PublicChatInit(int ui_id);
int PublicChatDisplay(const char* name, const char* text);
int PrivateChannelDestroy(int chan_id, void* arg);
int PublicChannelDestroy(int chan_id, void* arg);
void PrivateCallEstablished(int chan_id, void* arg, const char* uid, int len_uid);
void DirectCallEstablished(int chan_id, void* arg, const char* uid, int len_uid);
void ConferenceEstablished(int chan_id, void* arg, const char* uid, int len_uid);
void PrivateCallStatus(int chan_id, const char* text, int percent, void* arg);
void DirectCallStatus(int chan_id, const char* text, int percent, void* arg);
void ConferenceStatus(int chan_id, const char* text, int percent, void* arg);

} // namespace kavioCallManCallbacks
