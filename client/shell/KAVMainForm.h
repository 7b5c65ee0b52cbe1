#pragma once
// The client's main window. It is the only window created at start-up: its creation hooks the
// engine into the application's loop, its first activation runs the client's start-up
// sequence, and closing it tears the client down and ends the program.
//
// The application loop (vcl::ApplicationLoop) must exist before the window and outlive it.
//
// Its files by subject: KAVMainForm.cpp (creation, destruction, small operations),
// KAVMainFormStartup.cpp (first activation and the windows it opens), KAVMainFormLoop.cpp
// (the engine loop, the engine's events, minimise and restore, closing), KAVMainFormCommands.cpp
// (skin, sounds and the panic key), KAVMainFormVideo.cpp (the self view and video frames),
// KAVMainFormMenus.cpp (toolbar, menus, tray and the command handler).
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "KAVBackupForm.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class KAVStopSignals;
class TKAV2ConMan;
class TKAV2StatusBar;
class TfrmAutoUpdate;
class TfrmComposeMessage;
class TfrmDirectory;
class TfrmProfileSet;
class TfrmFirstRun;
class TfrmIgnoreList;
class TfrmMessageCenter;
class TfrmOptions;
class TfrmPreview;
class TfrmPrivChat;
class TfrmPublicChat;
namespace skin {
class SkinData;
}
namespace vcl {
class TrayIcon;
}

// The one bitmap through which video frames are drawn onto windows; it exists from the main
// window's creation until it closes.
extern std::unique_ptr<QImage> FrameBitmap;

class TfrmKAV2Main : public QMainWindow {
    Q_OBJECT
public:
    // Forms hidden by a minimise carry this tag until the next restore.
    static constexpr int MinimizedFormTag = 123456;
    // The program's main window, if the application has one.
    static TfrmKAV2Main* Current();

    explicit TfrmKAV2Main(QWidget* parent = nullptr);
    // Unhooks the application's hooks, the instance event and the manager's events, frees the
    // connection manager (the engine exits) and then the settings object, which writes
    // kavio.ini once more.
    ~TfrmKAV2Main() override;

    // The first activation's start-up sequence; later activations do nothing. Runs on the
    // window's first activation, or right after it is first shown when no activation comes.
    void FormActivate();

    // A later start of the program asked for this client: restore it and come to the front.
    void RestoreApplication();
    void BringToFront();

    // The account backup window, on the client's own folder. Once a restore into that folder goes
    // ahead, nothing of the client, the engine or the gateway writes the account any more
    // (StopAccountWriters), and the client says what came of the restore and closes.
    void ShowBackupUtility();
    void StopAccountWriters();
    void CloseAfterRestore(TfrmKAVBackup::ClientRestore What = TfrmKAVBackup::ClientRestore::Restored);

    // Start-up steps.
    bool CheckStartupPassword();
    bool CreateConnectionManager();
    void LoadServerPassword();
    void UpdateExternalIM(bool AtStartUp);
    // Why one network is brought in line with its settings: at start-up only the networks that
    // are on start; after Options a network that ended by itself (a refused login, a sign-on
    // elsewhere) starts again only when its account changed; the network's own button starts it
    // in any case.
    enum class ExternalIMChange { StartUp, Options, Button };
    void UpdateExternalNetwork(int Network, ExternalIMChange Change);

    // The windows the main window keeps one of.
    void ShowDirectory(bool Show);
    void ShowSelfView(bool Show);
    // Loads a skin (an empty name: the settings' skin) into every window's look and its
    // folder's dialog skin; a missing file is reported (in a box of Asker, the main window when
    // null) and changes nothing.
    void ChangeSkin(const std::string& File, QWidget* Asker = nullptr);

    // Sounds: the event's file, unless sounds are off or a panic is on; a file plays only
    // when it exists.
    void PlaySoundEvent(const std::string& Name);
    static void PlaySoundFile(const std::string& File);

    // Ctrl+Shift+F12 panics with the settings' type, Ctrl+Alt+Shift+F12 always closes.
    void HandlePanicKey(int Key, Qt::KeyboardModifiers Shift);
    // 1 closes the program at the next turn of the loop, 2 minimises it; every type is kept in
    // PanicMode.
    void Panic(uint8_t Type);
    // The session ends or the program is told to stop (SIGTERM, SIGINT): it closes without a
    // question (unread messages stay for the next session) and writes what every exit writes.
    void SessionEnd();

    // The engine loop.
    bool AppMessage(const win32::QueuedMessage& Msg);
    void AppIdle(bool& Done);
    // Asks what the engine's callbacks left for the user (ConMan->Prompts).
    void RunPrompts();

    // Handlers of the connection manager's events.
    void EmergencyHandler(int Problem, bool MustExit, const std::string& DllMessage);
    // A file the client or the engine could not write: told in a box after the engine's step,
    // once an outage; the retry timer runs until neither keeps any.
    void TellNotSaved(const std::string& Text);
    void AdminMessageHandler(const std::string& Text);
    void BadCamHandler();
    void InitializedHandler();
    // Handlers of the composition events and frames (KAVMainFormMessages.cpp).
    void ZapStoppedHandler(int CompId);
    void MessageSendStatusHandler(int CompId, int Code);
    void MessageSendProgressHandler(int CompId, int Percent, const std::string& Text);

    // Video: the self view and the frames (KAVMainFormVideo.cpp).
    void PreviewFrameHandler(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel);
    void VideoFrameHandler(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel);
    void CaptureStoppedHandler();
    // The driver's source dialog, with the driver's own preview in the self view meanwhile.
    void ShowSourceDialogWithPreview();
    // The driver's source dialog waits for the capture to stop: stops the preview and watches
    // for the stop. With a composer open (it records from the capture) it warns instead and
    // returns false; the warning is Asker's.
    bool StopCaptureForSourceDialog(QWidget* Asker);

    // Calls placed by the user: their statuses and their establishment (KAVMainFormCalls.cpp).
    void WirePlacedCallEvents();
    void CallStatusHandler(int ChanId, const std::string& Text, bool Private, bool Direct);
    void CallEstablishedHandler(int ChanId, const std::string& UID, bool Private, bool Direct);
    // ---- call and quick-message prompts (KAVMainFormPrompts.cpp) ----
    enum : int { CallReject = 0, CallAccept = 1, CallRejectIgnore = 2 };
    enum : int { ZapAccept = 0, ZapAlwaysAccept = 1, ZapDecline = 2, ZapDeclineIgnore = 3 };
    // The prompts' answers to the call manager and the connection manager; other codes do
    // nothing.
    void AnswerCall(int ChanId, int Answer);
    void AnswerZap(int OfferId, int Answer);
    void CallAppearanceHandler(const std::string& Name, const std::string& Location, int ChanId,
                               const std::string& UID);
    void CallAppearanceDeathHandler(int ChanId);
    void ZapAppearedHandler(int OfferId, const std::string& Name, int Size, const std::string& UID);
    // Fills the open prompts and profile viewers of UserID; the picture file is deleted after use.
    void ProfileHandler(bool Success, const std::string& Reason, const std::string& PictureFile,
                        const std::string& Rating, const std::string& ProfileText, const std::string& Text3,
                        const std::string& UserID);

    // The profile event's profile-viewer step (KAVMainFormProfile.cpp). Picture holds the bytes
    // of the engine's picture file, when it could be read.
    void ShowProfileInViewers(bool Blocked, const std::optional<std::string>& Picture, bool Success,
                              const std::string& Reason, const std::string& PictureFile,
                              const std::string& Rating, const std::string& ProfileText,
                              const std::string& Text3, const std::string& UserID);
    // Shows the picture's bytes in Image; false (Image untouched) when they are no picture.
    static bool LoadPicture(QLabel* Image, const std::string& Bytes);

    // The application's restore event and the window's minimise.
    void RestoreHandler();
    void MinimizeHandler();

    // The room chat window and its steps of the call manager's events (KAVMainFormRoom.cpp).
    void WireRoomChatEvents();
    void ShowPublicChat();
    void TogglePublicChat();
    void HidePublicChat();
    void PublicChatLineHandler(const std::string& Name, const std::string& Text);
    // A call accepted while in a room joins the room chat: true when the channel is the room's.
    bool PublicChatCallAccepted(int ChanId, const std::string& Name, const std::string& UID);
    void PublicChatChannelDestroyed(int ChanId);
    // The close's step: the boxes go into the settings, the position is saved, the window freed.
    void FreePublicChat();

    // Fills Item with one entry per open window; the window named like Shower is left out.
    void RebuildWindowMenu(QMenu* Item, QWidget* Shower);
    void OnWindowMenuCommand(QAction* Sender);

    // Private chats (KAVMainFormChats.cpp).
    int CommandFromKeyboard(int UIId, int Com, int Arg1, int Arg2, const char* Str, int Len);
    // Plays "CallEnded" and ends the call of the ui id; true when the engine took the request.
    bool CloseVideoChannel(int UIId);
    void PrivateChatInitHandler(int UIId, int ChanId, const std::string& Name);
    void PrivateChatDisplayHandler(int UIId, const char* Com, int Arg1, int Arg2, const char* Str, int Len);
    void CallAcceptanceHandler(int ChanId, const std::string& Name, const std::string& UID, bool& Private);
    void ChannelDestroyedHandler(int ChanId, bool Private);
    // A call starting or ending shows a paused self view live again.
    void ResumePausedSelfView();
    void WireChatEvents();

    // The directory's servers, rooms and users (KAVMainFormDirectory.cpp): the connection
    // manager's directory events wired to a new directory window.
    void WireDirectoryEvents();
    // While a call is placed the directory offers to hang up instead of calling (and its room
    // status is cleared).
    void ShowDirectoryCallButtons(bool Calling);
    // Directory: pals, networks, message indicator (KAVMainFormPals.cpp): the pal manager's
    // events and the external networks' status wired to a new directory window; the
    // new-message indicator on the status bar and the directory's message-center button.
    void WirePalEvents();
    void SetMessageIndicator(bool On);
    void ClearMessageIndicator();

    // Updates, issues, debug log (KAVMainFormUpdates.cpp).
    QPointer<TfrmAutoUpdate> FAutoUpdateForm;
    bool ManualUpdateCheck = false;
    bool UpdateInProgress = false;
    // The last directory state was not "Offline".
    bool DirectoryOnline = false;
    // Lets the auto-update window go at the next turn of the loop and forgets it.
    void FreeAutoUpdate();
    // Asks the engine for an update check, in a window of its own; needs a server and no
    // options window.
    void CheckForUpdates();
    void AutoUpdateStatusHandler(const std::string& Text, bool CheckOK, bool Available);
    void AutoUpdateProgressHandler(const std::string& Text, int Percent);
    void AutoUpdateDoneHandler(int Code);
    void DirectoryStatusHandler(const std::string& Text);
    // Appends Text to the debug log while the connection manager debugs.
    void DebugLog(const std::string& Text);
    void WireUpdateEvents();
    void UnwireUpdateEvents();

    // Own-profile editor (KAVMainFormProfileEditor.cpp): one at a time, only while a server is
    // entered (else a note in a box of Asker, the main window when null); the user manager's
    // own-profile answers go to it while it exists.
    void ShowProfileEditor(QWidget* Asker = nullptr);
    void FreeProfileEditor();
    void WireProfileEditorEvents();
    QPointer<TfrmProfileSet> FProfileEditor;

    // Sounds, skins, ignore list (KAVMainFormSetup.cpp).
    QPointer<TfrmIgnoreList> FIgnoreList;
    // The ignore-list window goes at the next turn of the loop (it asks from its own close).
    void FreeIgnoreList();
    void IgnoredUserHandler(const std::string& Name, const std::string& UID);
    // Tells the message center that a user is (no longer) ignored; nothing while it does not
    // exist: it comes with its own window.
    void TellMessageCenterUserIgnored(const std::string& UID, bool Ignore);
    void WireSetupEvents();

    // Options window (KAVMainFormOptions.cpp).
    // Opens the options window modally, or refills its device list when it is open already; on
    // OK pushes the settings, confirms a rating change and applies the outside accounts. A
    // failure is told in a box of Asker (the main window when null).
    void ShowOptions(QWidget* Asker = nullptr);
    // The capture stop while the options window is open: its camera adjustment or video change.
    void OptionsCaptureStopped();
    QPointer<TfrmOptions> FOptionsForm;

    // Message center (KAVMainFormMessageCenter.cpp): created on first use with the managers'
    // message events wired to it; Restore brings it back from a minimise.
    void ShowMessageCenter(bool Restore);
    // Clears the connection manager's flag and lets the window go; called from its close.
    void FreeMessageCenter();
    // The close query's step: the message center goes (asking about unread messages); false
    // when the user refused, and the main window must stay open.
    bool CloseMessageCenterForExit();
    QPointer<TfrmMessageCenter> FMessageCenter;
    // Set while the close query closes the message center: its close is then for good.
    bool ClosingMessageCenter = false;
    // The message index is saved a moment after a change (changes close together are saved
    // together) and at exit, so a crash or a kill loses no more than that moment.
    static constexpr int InboxSaveDelayMs = 1000;
    // The wait before the prompts are tried again when a service step was still running.
    static constexpr int PromptRetryMs = 100;
    QTimer* timerInboxSave = nullptr;
    void WireInboxSave();
    void SaveInbox();
    // The client's own files a write was refused are written again at this pace until they take;
    // the timer stops once neither they nor the engine's wait.
    static constexpr int UnsavedRetryMs = 10000;
    QTimer* timerUnsavedRetry = nullptr;
    void RetryUnsaved();
    // The close query's last step: what the folder refused (the client's files and the engine's)
    // is tried once more, and what still waits is named in a question. False when the user
    // chose to go on trying: the program keeps running.
    bool ConfirmUnsavedForExit();

    // ---- the connection manager's status events (KAVMainFormStatus.cpp) ----
    // Audio in and out as the status bar last showed them.
    bool SpeakerState = false;
    bool MicState = false;
    void WireStatusEvents();
    void UnwireStatusEvents();
    void SpeakerChangeHandler(bool On);
    void MicChangeHandler(bool On);
    // Tells the user the login failed, with the server's reason; nothing in panic mode.
    void LoginFailedHandler(const std::string& Reason);
    // A room's status to the directory; "incorrect password" asks for a contact password.
    void StatusTextHandler(const std::string& Text);
    void ConferenceModeHandler(bool Entered);
    // A new quick message sounds and lights the message indicators.
    void NewQuickMessageHandler();

    // ---- toolbar, menus, tray and their commands (KAVMainFormMenus.cpp) ----
    // The commands' tags; other windows send 308 and 911 with their own items.
    enum MainCommand : int {
        cmdExit = 101,
        cmdDoNotDisturb = 102,
        cmdHangup = 103,
        cmdEmail = 104,
        cmdOnlineHelp = 201,
        cmdAbout = 202,
        cmdPortsHelp = 203,
        cmdHelpContents = 204,
        cmdHelpWindow = 205,
        cmdCheckForUpdates = 206,
        cmdServerPassword = 207,
        cmdDirectory = 301,
        cmdMessageCenter = 302,
        cmdSelfView = 303,
        cmdTextChat = 304,
        cmdOptions = 305,
        cmdChangeSkin = 306,
        cmdIgnoreList = 307,
        cmdHomePage = 308,
        cmdSounds = 310,
        cmdEditProfile = 311,
        cmdWebChat = 313,
        cmdBackup = 314,
        cmdTalk = 400,
        cmdMute = 401,
        cmdPanic = 911,
    };
    // Every menu item and toolbar button runs its tag here; an unknown tag (0 from a sender
    // that is neither) tells the user it does nothing.
    void OnMenuCommand(int Tag);
    // A click on a status bar icon with its state before the click.
    void sbMainItemClick(const std::string& ItemName, bool bOn);
    void ToggleDoNotDisturb();
    // Shows the button that undoes the new state and tells the engine.
    void SetMute(bool Mute);
    // ArrangeTopRight puts a shown self view at the top right of the work area (beside the
    // room chat); other modes do nothing.
    static constexpr int ArrangeTopRight = 1;
    void ArrangeSelfView(int Mode);
    QToolButton* btnDirectory = nullptr;
    QToolButton* btnOptions = nullptr;
    QToolButton* btnEmail = nullptr;
    QToolButton* btnMute = nullptr;
    QToolButton* btnSelfView = nullptr;
    QToolButton* btnHangup = nullptr;
    QToolButton* btnMessageCenter = nullptr;
    QToolButton* btnTalk = nullptr;
    QToolButton* btnWebChat = nullptr;
    QLabel* imgPNG = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuDoNotDisturb = nullptr;
    QAction* mnuHangup = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuDirectory = nullptr;
    QAction* mnuMessageCenter = nullptr;
    QAction* mnuSelfView = nullptr;
    QAction* mnuTextChat = nullptr;
    QAction* mnuIgnoreList = nullptr;
    QAction* mnuChangeSkin = nullptr;
    QAction* mnuEditProfile = nullptr;
    QAction* mnuSounds = nullptr;
    QAction* mnuBackup = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpWindow = nullptr;
    QAction* mnuOnlineHelp = nullptr;
    QAction* mnuFirewallHelp = nullptr;
    QAction* mnuCheckForUpdates = nullptr;
    QAction* mnuServerPassword = nullptr;
    QAction* mnuAbout = nullptr;
    // Shown while a new message waits; a click opens the message center.
    vcl::TrayIcon* TrayIcon1 = nullptr;

    bool IsClosing() const { return FClosing; }
    // The window's message window in the application's queue; the engine posts to it.
    win32::WindowHandle Handle() const { return handle_; }

    std::unique_ptr<TKAV2ConMan> ConMan;

    QPointer<TfrmDirectory> FDirectory;
    QPointer<TfrmPublicChat> FPublicChat;
    QPointer<TfrmPreview> FPreview;
    QPointer<TfrmFirstRun> FFirstRun;
    // The open composers; a composer leaves the list as it closes.
    std::vector<QPointer<TfrmComposeMessage>> FComposers;
    // The open private chats; a chat leaves the list as the window manager frees it.
    std::vector<QPointer<TfrmPrivChat>> FPrivateChats;

    // The panic types; PanicMode keeps the last one (0 none).
    static constexpr uint8_t PanicClose = 1;
    static constexpr uint8_t PanicMinimize = 2;
    uint8_t PanicMode = 0;
    bool DirectoryShown = false;
    bool SelfViewShown = false;
    bool FirstRunActive = false;
    bool AutoUpdateSeen = false;
    bool ServerPasswordSet = false;

    // Every window's look, and the skinned message window's.
    skin::SkinData* spSkinData = nullptr;
    skin::SkinData* spDialogSkinData = nullptr;
    TKAV2StatusBar* sbMain = nullptr;
    QToolBar* tbMain = nullptr;
    QTimer* timerIdle = nullptr;

protected:
    bool event(QEvent* e) override;
    // Sees the application's quit request (the session manager's end of the session).
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void WireManagerEvents();
    void timerIdleTimer();
    void spSkinDataChangeSkinData();
    // Toolbar, menus, tray and status bar clicks (KAVMainFormMenus.cpp).
    void BuildCommands();
    // The first show restores the saved position, or takes the work area's top-left corner.
    void FormShow();
    // Asks the message center to go first; false keeps the program running.
    bool FormCloseQuery();

    std::unique_ptr<KAVStopSignals> stopSignals_;
    // A restore went ahead in the client's folder: nothing of this client writes it any more.
    bool writersStopped_ = false;
    // The close goes on without the question about unsaved files: the session ends, the
    // engine cannot go on, or a restore replaced the account.
    bool quitWithoutAsking_ = false;
    // Set while the close asks about unsaved files: a refusal meanwhile gives no box of its own.
    bool askingUnsaved_ = false;
    // The box for files the folder refused was shown in this outage, which lasts until neither
    // the client nor the engine keeps any.
    bool notSavedTold_ = false;
    win32::EventLoop* queue_ = nullptr;
    win32::WindowHandle handle_ = 0;
    bool FFirstActivation = false;
    bool FClosing = false;
    bool FDirectoryMinimized = false;
    bool FMessageCenterMinimized = false;
    bool FPlaced = false;
};
