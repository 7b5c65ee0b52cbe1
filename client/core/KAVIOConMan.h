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
// KAVIOConManDirectory.cpp (directory, servers, rooms, login), and those to come for
// messages, capture and calls.
#include "dwyco.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKAV2ConMan;
class TKAV2PalMan;
class TKAV2UserMan;
class TkavioInbox;
class TkavioMessageItem;
class TKAV2VideoWindows;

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
    // One service step per idle pass. Done becomes true when the engine has nothing pending;
    // a step called from inside a running one returns at once and leaves Done alone.
    void Service(bool& Done);
    bool Initialized() const { return initialized_; }

    void DebugLog(const std::string& Text);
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
    // Networks 1 ICQ, 2 AIM, 3 MSN, 4 Yahoo; any other number does nothing.
    void SetExternalIMAccount(int Network, const std::string& Name, const std::string& Password);
    void StartExternalIM(int Network);
    void StopExternalIM(int Network);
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

    // TODO: the capture driver list (TVideoDriverListManager) comes with the capture unit,
    // created first and freed after the engine has exited.
    uint8_t DirectoryState = dsOffline;
    bool DX9Mode = false;
    bool DirectoryReady = false;
    bool InService = false;
    bool AdultRating = false;
    bool ConferenceMode = false;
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
    // TODO: the call manager (TKAV2CallMan) comes with the call unit; it is created after the
    // user manager and registers its callbacks before the engine starts.
    std::unique_ptr<TkavioInbox> Inbox;

private:
    void PollCaptureStop();
    void PollDirectoryState();
    void PollAudio();

    bool initialized_ = false;
};

// The one connection manager while it exists; the engine's callbacks reach it through here.
extern TKAV2ConMan* ConMan;
