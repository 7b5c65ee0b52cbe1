#pragma once
// The client's binding to the conferencing engine. It owns the pal and user managers and the
// local message index, makes the engine calls and receives the engine's callbacks (through the
// global ConMan, see KAVIOConManCallbacks.h), and reports outcomes as events.
//
// Events are fired only when assigned; a receiver that can go before the manager unassigns
// itself. Everything runs on the GUI thread.
//
// The operations of this class live in one file each by subject: KAVIOConMan.cpp (start,
// settings, service step, small wrappers), KAVIOConManCallbacks.cpp (engine callbacks),
// KAVIOConManDirectory.cpp (directory, servers, rooms, login), KAVIOConManMessages.cpp (quick
// messages and the message index) and KAVIOConManCapture.cpp (video capture, drivers, preview).
// Calls and chat are the call manager's (kavioCallMan.h).
#include "UserId.h"
#include "dwyco.h"
#include "kavioPromptQueue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TKAV2ConMan;
class TKAV2PalMan;
class TKAV2UserMan;
class TkavioEngineList;
class TkavioInbox;
class TkavioMessageItem;
class TKAV2VideoWindows;
class TVideoDriverListManager;
class TKAV2CallMan;

// Sender is the manager, or null where the event is raised without one.
using TConManNotifyEvent = std::function<void(TKAV2ConMan* Sender)>;
using TConManTextEvent = std::function<void(const std::string& Text)>;
using TConManFlagEvent = std::function<void(bool Active)>;
using TConManIdEvent = std::function<void(int Id)>;
using TEmergencyEvent = std::function<void(int Problem, bool MustExit, const std::string& DllMessage)>;
using TAutoUpdateStatusEvent =
    std::function<void(const std::string& Text, bool CheckSucceeded, bool UpdateAvailable)>;
using TAutoUpdateProgressEvent = std::function<void(const std::string& Text, int Percent)>;
using TDirectoryClearEvent = std::function<void(int RowCount)>;
using TDirectoryEntryEvent =
    std::function<void(const std::string& Name, const std::string& Location, const std::string& Comment,
                       const std::string& UID, int Type, bool IsRoom)>;
using TServerEntryEvent =
    std::function<void(const std::string& Caption, const std::string& ServerName, bool Flag)>;
// Pixels: rows of B,G,R bytes, the first row the picture's bottom line.
using TVideoFrameEvent =
    std::function<void(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel)>;
using TVideoWindowInitEvent = std::function<void(int UIId, int ChanId)>;
using TDriverFoundEvent = std::function<void(const std::string& DriverIndex, const std::string& DriverName,
                                             const std::string& Version)>;
using TExternalIMStatusEvent = std::function<void(int Network, int Status)>;
using TMessageSendStatusEvent = std::function<void(int CompId, int Code)>;
using TMessageSendProgressEvent = std::function<void(int CompId, int Percent, const std::string& Text)>;
using TZapAppearedEvent =
    std::function<void(int OfferId, const std::string& SenderName, int Size, const std::string& SenderUID)>;
using TUnreadMessageEvent = std::function<void(const TkavioMessageItem& Item)>;
using TMessageRowEvent = std::function<void(const std::string& Body, const std::string& Date,
                                            const std::string& MessageId, bool Sent)>;
using TServerMessageStatusEvent = std::function<void(int Id, int Status, const std::string& MessageId)>;
// Text is the engine's own pointer, valid only during the call.
using TServerMessageProgressEvent = std::function<void(int Id, const char* Text, int Percent)>;

// Account files the engine keeps because the folder refused them, one kind at a time.
struct TUnsavedWrite {
    std::string What; // as the engine's notice names it ("A received message")
    std::string Folder;
    int Error = 0; // errno of the refusal
    int Files = 0;
};

struct TKAV2Moderator {
    std::string Name;
    std::string UserID;
};

// Directory states.
enum : uint8_t { dsStarting = 0, dsOnline = 1, dsDownloading = 2, dsOffline = 3 };

class TKAV2ConMan {
public:
    // Creates the managers and loads the message index. Needs the settings object. The video
    // window manager is the window layer's; without one, streams open no window.
    explicit TKAV2ConMan(std::unique_ptr<TKAV2VideoWindows> VideoWindows = nullptr);
    // Shuts capture down and exits the engine before the managers go. From the first step on,
    // no engine callback reaches this manager.
    ~TKAV2ConMan();
    TKAV2ConMan(const TKAV2ConMan&) = delete;
    TKAV2ConMan& operator=(const TKAV2ConMan&) = delete;

    // Starts the engine. False when the engine did not start: then OnInitialized is not
    // raised, no callback but the emergency one is registered and Service does nothing.
    [[nodiscard]] bool Initialize(bool SkipSettings, DWYCO_WINDOW MainWindow);
    // Pushes the settings to the engine; UpdateDriver also applies the capture driver.
    void ChangeSettings(bool UpdateDriver);
    // How the modal guard names the engine's step (Service, HandleMessage): nothing may wait
    // on the user there; what needs the user goes to Prompts.
    static constexpr const char* EngineStep = "the engine's service step";
    // One service step per idle pass. Done becomes true when the engine has nothing pending;
    // a step called from inside a running one returns at once and leaves Done alone.
    void Service(bool& Done);
    // Hands the engine a message of the window system's queue (dwyco_handle_msg), a step too.
    void HandleMessage(const void* Record, int Size, unsigned Message, uintptr_t WParam, intptr_t LParam);
    bool Initialized() const { return initialized_; }
    // Ends the engine for the rest of the run, and with it the gateway it loaded: neither writes
    // into the account again, and no service step, message or callback reaches the engine. The
    // destructor does the same; a restore that goes ahead in the client's folder does it first.
    void ExitEngine();
    // The engine's descriptor that becomes readable when Service has work due (the next frame,
    // an external network's sockets); the loop watches it so it need not poll. -1 before
    // Initialize and after a failed one; it closes with the engine.
    int ServiceHandle() const { return serviceHandle_; }

    void DebugLog(const std::string& Text);
    // What of the account the engine still keeps unwritten; RetryFirst has it try every kept
    // write once more before it answers. Empty before Initialize.
    std::vector<TUnsavedWrite> UnsavedWrites(bool RetryFirst);
    // How many account files the engine keeps unwritten (no try); 0 before Initialize.
    int UnsavedWriteFiles();
    void SetAdultRating(bool Adult);
    void SetMute(bool Value);
    void SetDoNotDisturb(bool Value);
    bool GetInvisible();
    int SetInvisible(bool Value);
    int PauseAllChannels(bool Value);
    void DebugDump();
    void SetupAutoUpdate();
    void StartAutoUpdateDownload();
    int AbortAutoUpdateDownload();
    int ForceAutoUpdateCheck();
    // Networks 1 ICQ, 2 AIM, 3 MSN, 4 Yahoo; any other number does nothing. Setting the account
    // returns whether it differs from the one given before (the first is new).
    bool SetExternalIMAccount(int Network, const std::string& Name, const std::string& Password);
    void StartExternalIM(int Network);
    void StopExternalIM(int Network);
    // The network was started and not stopped since: it runs, or it ended by itself (a refused
    // login, a sign-on elsewhere) and stays off until it is started again.
    bool ExternalIMStarted(int Network) const;
    // The last status the network reported (DWYCO_EIM_STATE_OFF before any), so a window made
    // later starts right.
    int ExternalIMStatus(int Network) const;
    // What the network is doing now, in words ("connecting to login.icq.com:5190, next try in
    // 30 s"); empty for any other number.
    std::string ExternalIMActivity(int Network) const;
    void GetNetData(int& Primary, int& Secondary, int& Pal, int& Nat, int& RoutedPrimary,
                    int& RoutedSecondary, int& RoutedPal, int& Advertise);
    void SetNetData(int Primary, int Secondary, int Pal, int Nat, int RoutedPrimary, int RoutedSecondary,
                    int RoutedPal, int Advertise);

    // What the engine's callbacks hand on (KAVIOConManCallbacks.h finds the manager first).
    void EmergencyCallback(int Problem, int ExitCode, const std::string& Text);
    void AdminMessageCallback(const std::string& Text);
    void VideoDisplayCallback(int UIId, void* Pixels, int Width, int Height, int Depth);
    void VideoDisplayInitCallback(int ChanId, int UIId);
    void ZapAppearanceCallback(int OfferId, const std::string& Name, int Size, const std::string& SenderUID);
    void AutoUpdateStatusCallback(int Status, const std::string& Text);
    void AutoUpdateDoneCallback(int Result);
    void AutoUpdateProgressCallback(const std::string& Text, int Percent);
    void ExternalIMStatusCallback(int Network, const std::string& Text, int Status);
    void ZapStoppedCallback(int CompId);
    void ViewStoppedCallback(int ViewId);
    void MessageSendStatusCallback(int CompId, int Code);
    void MessageSendDetailCallback(int CompId, const std::string& Text, int Percent);
    void ServerMessageProgressCallback(int Id, const char* Text, int Percent);
    // Directory and login (KAVIOConManDirectory.cpp). The caller releases the list.
    void LoginResultCallback(const std::string& Text, int Result);
    void DirectoryDownloadedCallback(DWYCO_LIST List);

    // Moderators met in the directory downloads, at most one entry per user id.
    void AddModerator(const std::string& Name, const std::string& UserID);
    int GetModeratorCount() const;
    // Leaves both texts alone for an index outside the list.
    void GetModerator(int Index, std::string& Name, std::string& UserID) const;

    // Login, servers, directory and rooms (KAVIOConManDirectory.cpp). Room operations answer
    // through RoomCommandCallback.
    int DatabaseLogin();
    void GetServerList();
    // Only a server of the chosen rating (or one of the two clean chat servers) is entered.
    // Leaving the server leaves the room the client is in (LeaveRoom).
    void SwitchToServer(const std::string& ServerName);
    void ServerDisconnect();
    int RefreshDirectory();
    // The directory window's column index: 0 name, 1 location, 2 comment.
    void SetDirectorySortColumn(int Column);
    void RoomCreate(const std::string& RoomName, const std::string& Password);
    void RoomDelete(const std::string& RoomID);
    // The client leaves the room it is in only once the engine has entered another one: a
    // failed entry keeps it where it was. Entering the same one again (so the server sees a
    // new state) stays in it.
    void RoomEnter(const std::string& RoomID, const std::string& Password);
    void RoomCommandCallback(const std::string& Command, bool Success, const std::string& FailedReason);
    // Leaves the room as a whole, when in one: its calls end, its chat is forgotten, conference
    // mode goes off and OnConferenceMode(false) is raised.
    void LeaveRoom();

    // Quick messages (KAVIOConManMessages.cpp). User ids are texts of 20 hexadecimal digits
    // unless said otherwise; an id that is not one reaches no engine call.
    int GetUnsavedCount();
    // Brings the index in step with the engine's unsaved messages: those that came since the
    // last scan (every one until the index was purged once), and those of senders the engine
    // could not name then.
    void GetUnreadMessages();
    void ListUnreadMessages();
    void GetMessagesForUser(const std::string& UserID);
    int GetSpecialMessageKind(const std::string& MessageID);
    bool GetUserInfo(const std::string& UserID, std::string& Location, std::string& Description,
                     std::string& Name);
    // Empty when the message has no body yet or its sender is no user id.
    std::string GetMessageSenderUid(const std::string& MessageID);
    void DeleteUser(const std::string& UserID);
    void MessageBodyGetUnread(const std::string& MessageID, std::string& Attachment, std::string& Body);
    void MessageBodyGetSaved(const std::string& MessageID, const std::string& UserID, std::string& Attachment,
                             std::string& Sender, std::string& Body);
    bool PlayPreview(int CompId, int& UIId);
    bool PlaySavedMessage(const std::string& MessageID, const std::string& UserID, int& UIId, int& ViewId,
                          bool Preview);
    bool PlayUnreadMessage(const std::string& MessageID, int& UIId, int& ViewId, bool Preview);
    int StopView(int ViewId);
    void DeleteZapView(int ViewId);
    int SaveMessage(const std::string& MessageID);
    void DeleteUnsavedMessage(const std::string& MessageID);
    void DeleteSavedMessage(const std::string& UserID, const std::string& MessageID);
    int EmptyTrash();
    // The download's id; its outcome comes through ServerMessageStatusCallback.
    int FetchServerMessage(const std::string& MessageID);
    // SpecialType -1 makes an ordinary composition; UserID "0" or empty names nobody.
    int NewComposition(int SpecialType, const std::string& UserID, const std::string& Text);
    int NewForwardComposition(const std::string& UserID, const std::string& MessageID);
    bool DeleteComposition(int CompId);
    bool Flim(int CompId);
    bool PlayComposition(int CompId, int& UIId);
    void StopComposition(int CompId);
    int RecordComposition(int CompId, bool Video, bool Audio, bool Picture, int FrameLimit, int& UIId);
    // RecipientUid is the recipient's 10 bytes.
    bool SendComposition(int CompId, const std::string& RecipientUid, const std::string& Body,
                         bool NoForward);
    bool CancelSend(int CompId);
    // 0 accept, 1 always accept from this sender, 2 decline, 3 decline and ignore the sender.
    void AnswerZap(int OfferId, int Answer);
    // Kind 3 grants, kind 2 refuses.
    bool AnswerPalAuthorization(const std::string& MessageID, const std::string& UserID, int Kind);
    void ServerMessageStatusCallback(int Id, int Status, const std::string& MessageID);

    // Capture (KAVIOConManCapture.cpp).
    void SetVideoMode(bool DirectX);
    // Starts (true) or shuts down Video for Windows capture; a second start does nothing.
    void SetVFW(bool Value);
    // Lists the capture drivers into VideoDrivers, leaving out unusable cameras unless the
    // settings want them (BadCams).
    void VideoDriversListGet();
    void VideoDriverUpdateCameraMode();
    // Applies the saved mode and driver. A saved driver that is not listed turns video off in
    // the settings and raises OnBadCam.
    void VideoDriverUpdateSettings();
    // Turns the own preview on or off; on while a preview id is held does nothing.
    void VideoPreviewSet(bool On);
    void SetCaptureEnabled(bool Value);
    int ShowVfwFormatDialog();
    int ShowVfwSourceDialog();
    int VfwPreviewOn(DWYCO_WINDOW Window);
    int VfwPreviewOff();

    // What the window layer lends the capture operations. Unset, there is no DirectX (which is
    // the truth on this platform) and the cursor stays as it is. Busy cursor calls nest.
    std::function<std::string()> DirectXVersion;
    std::function<bool(int Minimum)> DirectXVersionAtLeast;
    std::function<void(bool Busy)> ShowBusyCursor;

    // Created first and freed only after the engine has exited.
    std::unique_ptr<TVideoDriverListManager> VideoDrivers;
    uint8_t DirectoryState = dsOffline;
    bool DX9Mode = false;
    bool DirectoryReady = false;
    // True inside the engine's step (Service, HandleMessage).
    bool InService = false;
    // Questions and notes that engine callbacks raise wait here until the service step is over.
    TkavioPromptQueue Prompts;
    bool AdultRating = false;
    bool ConferenceMode = false;
    // The id of the room the client is in; kept while in conference mode.
    std::string CurrentRoom;
    // Rooms asked to enter whose answers have not come yet, in the order asked: the engine
    // answers each entry in turn and its answer does not name the room.
    std::deque<std::string> RoomsAsked;
    bool DoNotDisturb = false;
    bool SpeakerActive = false;
    bool MicActive = false;
    int32_t FvideoPreviewID = -1;
    int32_t LoginFailures = 0;
    bool DebugVerbose = false;
    bool DebugMode = false;
    bool VfwStarted = false;
    bool CaptureEnabled = false;
    int32_t ExternalVideoMode = 0;
    bool CaptureStarted = false;
    bool Muted = true;
    bool Paused = false;
    bool FirstMessageScan = true;
    bool CaptureStopWatch = false;
    bool RescanPending = false;
    std::vector<TKAV2Moderator> Moderators;

    TEmergencyEvent OnEmergency;
    TConManNotifyEvent OnBadCam;
    TConManTextEvent OnAdminMessage;
    TAutoUpdateStatusEvent OnAutoUpdateStatus;
    TAutoUpdateProgressEvent OnAutoUpdateProgress;
    TConManIdEvent OnAutoUpdateDone;
    TConManFlagEvent OnSpeakerChange;
    TConManFlagEvent OnMicChange;
    TConManTextEvent OnDirectoryStatus;
    TConManTextEvent OnLoginFailed;
    TConManTextEvent OnStatusText;
    TConManTextEvent OnDebugMessage;
    TConManNotifyEvent OnInitialized;
    TDirectoryClearEvent OnDirectoryClear;
    TDirectoryEntryEvent OnDirectoryEntry;
    TConManNotifyEvent OnDirectoryLoaded;
    TServerEntryEvent OnServerEntry;
    TConManNotifyEvent OnServerListClear;
    TConManNotifyEvent OnServerListDone;
    TConManNotifyEvent OnFetchingDirectory;
    TVideoFrameEvent OnPreviewFrame;
    TVideoFrameEvent OnVideoFrame;
    TVideoWindowInitEvent OnVideoWindowInit;
    TDriverFoundEvent OnDriverFound;
    TConManNotifyEvent OnDriverListDone;
    TConManNotifyEvent OnCaptureStopped;
    TConManFlagEvent OnConferenceMode;
    TExternalIMStatusEvent OnExternalIMStatus;
    TConManIdEvent OnZapStopped;
    TMessageSendStatusEvent OnMessageSendStatus;
    TMessageSendProgressEvent OnMessageSendProgress;
    TZapAppearedEvent OnZapAppeared;
    TUnreadMessageEvent OnUnreadMessage;
    // Set by the main window while the message center exists.
    bool MessageCenterShown = false;
    TMessageRowEvent OnMessageRow;
    TConManIdEvent OnViewStopped;
    TConManNotifyEvent OnMessageListDone;
    TConManNotifyEvent OnNewQuickMessage;
    TServerMessageStatusEvent OnServerMessageStatus;
    TServerMessageProgressEvent OnServerMessageProgress;

    // Opens a window per stream and routes frames to it; may be empty.
    std::unique_ptr<TKAV2VideoWindows> VideoMan;
    std::unique_ptr<TKAV2PalMan> PalMan;
    std::unique_ptr<TKAV2UserMan> UserMan;
    // Created after the user manager; registers its callbacks before the engine starts.
    std::unique_ptr<TKAV2CallMan> CallMan;
    std::unique_ptr<TkavioInbox> Inbox;

private:
    void PollCaptureStop();
    void PollDirectoryState();
    void PollAudio();
    // The service step's message scan (KAVIOConManMessages.cpp). UsersRefreshed: the engine
    // has news of users this step, so a sender still unknown may have a name now.
    void ServiceMessageScan(bool UsersRefreshed);
    // Brings the listed unsaved messages into the index, leaving out the ids in Skip.
    void ScanUnsavedRows(const TkavioEngineList& List, const std::unordered_set<std::string>& Skip);
    // The index lost an entry of a message the engine may still have: the next scan lists every
    // message again.
    void ScanEverything();

    // The engine's mark after the last message scan: the next one lists only what came since.
    long long unsavedMark_ = 0;
    // Senders the engine could not name at the last scan, in the order met: the next scan lists
    // their messages again.
    std::vector<UserId> unnamedSenders_;

    bool initialized_ = false;
    bool exited_ = false; // ExitEngine ran
    int serviceHandle_ = -1;
    // The window given to Initialize, which capture is started with.
    DWYCO_WINDOW appWindow_ = nullptr;
    // Indexed by network, 1 ICQ .. 4 Yahoo.
    std::array<int, DWYCO_EIM_YAHOO + 1> externalIMStatus_{};
    struct ExternalIMAccount {
        bool given = false;
        std::string name;
        std::string password;
        bool started = false;
    };
    std::array<ExternalIMAccount, DWYCO_EIM_YAHOO + 1> externalIMAccounts_{};
};

// The one connection manager while it exists; the engine's callbacks reach it through here.
extern TKAV2ConMan* ConMan;
