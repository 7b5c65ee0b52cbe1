/*
 * Drives the engine for the client. The constructor builds the owned managers and publishes the
 * object through the global ConMan. Initialize configures and starts the engine, and the
 * destructor shuts it down exactly once. Until Initialize succeeds, Service reports done and the
 * unsaved-write queries return nothing. Each Service call runs one engine step, then polls capture
 * stop, directory state, user refresh, message scan and audio, and passes any changes to the On...
 * handlers. Every value pushed to the engine comes from the global Settings object, which must
 * exist before construction.
 */
#include "KAVIOConMan.h"

#include "KAV2Settings.h"
#include "KAVIOConManCallbacks.h"
#include "ModalGuard.h"
#include "kavioCallMan.h"
#include "kavioEngineList.h"
#include "kavioInbox.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"
#include "kavioVideoDrivers.h"
#include "kavioVideoWindows.h"

#include <filesystem>
#include <stdexcept>
#include <string>

TKAV2ConMan* ConMan = nullptr;

namespace {

// Every settings read in this file goes through here, so constructing or initializing without the
// global Settings object fails loudly with std::logic_error instead of dereferencing null.
const TKAV2Settings& settings() {
    if (!Settings)
        throw std::logic_error("the connection manager needs the settings object");
    return *Settings;
}

// The engine setters take ints, so true becomes 1 and false becomes 0.
int flag(bool value) {
    return value ? 1 : 0;
}

// The running program's file name without its folder.
std::string programFileName() {
    // Uses the error_code overload, so a missing /proc/self/exe gives an empty name instead of
    // throwing.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

// Any state other than the three named ones, including dsOffline, shows as "Offline".
const char* directoryStatusText(uint8_t state) {
    switch (state) {
    case dsStarting:
        return "Starting...";
    case dsOnline:
        return "Online!";
    case dsDownloading:
        return "Downloading...";
    default:
        return "Offline";
    }
}

// The per-network arrays are indexed by the network number itself, so every access must pass this
// range check first.
bool isExternalNetwork(int network) {
    return network >= DWYCO_EIM_ICQ && network <= DWYCO_EIM_YAHOO;
}

// Joins with a comma and a space and adds no trailing separator: {1, 2, 3} gives "1, 2, 3", and an
// empty list gives "".
std::string joinPorts(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        if (!out.empty())
            out += ", ";
        out += std::to_string(v);
    }
    return out;
}

// The engine's step: InService holds, and nothing may wait on the user (the dev and test builds
// stop at a box or a waiting loop opened meanwhile). The flag gets its old value back when the
// scope ends, also by an exception.
class StepScope {
public:
    // old_ is initialised from f before the body sets it to true. A nested scope therefore
    // restores true, not false. For example, HandleMessage called during a Service step leaves
    // InService true until the outer step ends.
    explicit StepScope(bool& f) : flag_(f), old_(f), guard_(TKAV2ConMan::EngineStep) { flag_ = true; }
    ~StepScope() { flag_ = old_; }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    bool& flag_;
    bool old_;
    vcl::NoModalScope guard_;
};

} // namespace

// DX9Mode and the inbox's time setting are copied once, here. A later change in Settings reaches
// them only if someone assigns them again.
TKAV2ConMan::TKAV2ConMan(std::unique_ptr<TKAV2VideoWindows> VideoWindows) {
    const TKAV2Settings& s = settings();
    VideoDrivers = std::make_unique<TVideoDriverListManager>();
    PalMan = std::make_unique<TKAV2PalMan>();
    PalMan->Prompts = &Prompts;
    UserMan = std::make_unique<TKAV2UserMan>();
    CallMan = std::make_unique<TKAV2CallMan>();
    VideoMan = std::move(VideoWindows);
    Inbox = std::make_unique<TkavioInbox>();
    try {
        (void)Inbox->Load();
    } catch (...) {
        // An index that cannot be read starts empty; nothing to tell the user.
    }
    Inbox->UseLocalTime = s.UseLocalTime;
    DX9Mode = s.VideoDX9Mode;
    // Assigned last, so the global never points at a half-built object.
    ConMan = this;
}

// The global is cleared before ExitEngine, so callbacks that arrive while the engine shuts down
// find no object.
TKAV2ConMan::~TKAV2ConMan() {
    // From here on no engine callback may reach this object.
    if (ConMan == this)
        ConMan = nullptr;
    Moderators.clear();
    ExitEngine();
    VideoDrivers.reset();
    // The engine has stopped: the owned managers go last, in reverse order of creation.
    Inbox.reset();
    VideoMan.reset();
    CallMan.reset();
    UserMan.reset();
    PalMan.reset();
}

void TKAV2ConMan::ExitEngine() {
    // Guards against a second shutdown: the destructor calls this even after an explicit
    // ExitEngine. exited_ also makes HandleMessage ignore later messages.
    if (exited_)
        return;
    exited_ = true;
    initialized_ = false;
    // -1 marks that no service handle is valid any more.
    serviceHandle_ = -1;
    dwyco_shutdown_vfw();
    dwyco_exit();
}

bool TKAV2ConMan::Initialize(bool SkipSettings, DWYCO_WINDOW MainWindow) {
    const TKAV2Settings& s = settings();
    // Everything up to dwyco_init is configuration the engine must have before it starts: the
    // update setup, the message window, the login password, the old pal port choice and the
    // emergency callback.
    SetupAutoUpdate();
    appWindow_ = MainWindow;
    dwyco_set_main_msg_window(MainWindow);
    // Passes an explicit length, so the password is not read up to a terminating NUL.
    dwyco_set_login_password(s.ServerPassword.data(), static_cast<int>(s.ServerPassword.size()));
    if (s.UseOldPalUDPPorts)
        dwyco_set_old_pal_recv(1);
    dwyco_set_emergency_callback(KAVIOConManCallbacks::Emergency);
    // On failure initialized_ stays false. From then on Service only reports Done, and the
    // unsaved-write queries return empty or 0.
    if (dwyco_init() == 0) {
        // Nothing further is pushed or serviced: the engine is not running.
        DebugLog("ERROR: dwyco_init failed, the engine did not start.");
        return false;
    }
    initialized_ = true;
    serviceHandle_ = dwyco_service_handle();
    // SkipSettings lets a caller start the engine without pushing user data and call limits. The
    // driver update is then skipped too.
    if (!SkipSettings)
        ChangeSettings(true);
    dwyco_set_login_result_callback(KAVIOConManCallbacks::LoginResult);
    dwyco_set_motd_callback(KAVIOConManCallbacks::Motd);
    dwyco_set_directory_downloaded_callback(KAVIOConManCallbacks::DirectoryDownloaded);
    dwyco_set_video_display_callback(KAVIOConManCallbacks::VideoDisplay);
    dwyco_set_video_display_init_callback(KAVIOConManCallbacks::VideoDisplayInit);
    dwyco_set_zap_appearance_callback(KAVIOConManCallbacks::ZapAppearance);
    dwyco_set_debug_message_callback(KAVIOConManCallbacks::DebugMessage);
    // Reports the directory ready once at start-up. The first Service step clears the flag and
    // recomputes it from the engine.
    DirectoryReady = true;
    if (OnInitialized)
        OnInitialized(this);
    return true;
}

void TKAV2ConMan::ChangeSettings(bool UpdateDriver) {
    const TKAV2Settings& s = settings();
    DebugLog(" ");
    DebugLog("Change Settings Started...");
    dwyco_set_user_data(s.Comment.c_str(), s.NickName.c_str(), s.Email.c_str(), s.NickName.c_str(),
                        s.Location.c_str(), 0);
    // A disabled audio setting zeroes the first and third limits but keeps the second. With
    // MaxSimUsers 5 and AudioDisable set, the values passed are 0, 5, 0. The screening password is
    // passed only while screening is on; otherwise an empty text goes in its place.
    CallMan->SetCallAccept(s.AudioDisable ? 0 : s.MaxSimUsers, s.MaxSimUsers, s.AudioDisable ? 0 : 1,
                           s.MaxPrivChat, s.AutoAccept, s.ScreeningPWon, s.AcceptOther,
                           s.ScreeningPWon ? s.ScreenPW : std::string(), s.NoVideo);
    dwyco_set_moron_dork_mode(flag(s.ShowAllFrames));
    // Only a caller that asks for it re-applies the video driver settings. Initialize always asks.
    if (UpdateDriver)
        VideoDriverUpdateSettings();
    DebugLog("  Setting rate_tweaks...");
    DebugLog("    KbpsSend: " + std::to_string(s.KbpsSend));
    DebugLog("    KbpsRcv: " + std::to_string(s.KbpsRcv));
    dwyco_set_rate_tweaks(128000, 12.0, 32768, 10000, s.KbpsSend, s.KbpsRcv, 0);
    dwyco_set_zap_data(0, flag(s.AutoAcceptQM), 0, 1, 0, flag(s.TooFast), flag(s.SaveSentMsgs), 0, 0);
    // Muted is this object's own state, so a settings change re-applies the current mute instead
    // of resetting it.
    dwyco_set_all_mute(flag(Muted));
    dwyco_set_auto_squelch(1);
    dwyco_set_full_duplex(1);
}

void TKAV2ConMan::Service(bool& Done) {
    // An engine step is not re-entered. A call made from inside a step returns at once and leaves
    // Done untouched.
    if (InService)
        return;
    if (!initialized_) {
        // Without a running engine there is nothing to wait for.
        Done = true;
        return;
    }
    StepScope step(InService);

    int pending = 0;
    try {
        // A throw from the engine is logged and swallowed. pending is then still 0, so the step
        // reports Done.
        dwyco_service_channels(&pending);
    } catch (...) {
        DebugLog("EXCEPTION Calling dwyco_service_channels");
    }
    Done = pending == 0;
    // Cleared every step. PollDirectoryState sets it again only while the directory is online or
    // downloading.
    DirectoryReady = false;

    PollCaptureStop();
    PollDirectoryState();
    // The refresh flag is reset only after PalMan has refreshed. The message scan learns whether a
    // refresh happened in this step.
    const bool usersRefreshed = dwyco_get_refresh_users() != 0;
    if (usersRefreshed) {
        PalMan->Refresh();
        dwyco_set_refresh_users(0);
    }
    ServiceMessageScan(usersRefreshed);
    PollAudio();
}

void TKAV2ConMan::HandleMessage(const void* Record, int Size, unsigned Message, uintptr_t WParam,
                                intptr_t LParam) {
    if (exited_)
        return;
    // The engine's callbacks run here as in the service step, under the same rule.
    StepScope step(InService);
    // Unlike Service, this does not check InService and may nest inside a running step.
    dwyco_handle_msg(Record, Size, Message, WParam, LParam);
}

void TKAV2ConMan::PollCaptureStop() {
    // Only after a capture stop has been requested. In DX9 mode the stop is assumed at once;
    // otherwise this waits until the engine reports it is no longer capturing.
    if (!CaptureStopWatch)
        return;
    if (DX9Mode)
        DebugLog("DX9 mode, faking that CAPTURE HAS STOPPED!");
    else if (dwyco_is_capturing_video() == 0)
        DebugLog("VFW Mode, CAPTURE HAS STOPPED!");
    else
        return;
    // -1 marks that no preview is running.
    FvideoPreviewID = -1;
    CaptureStopWatch = false;
    CaptureEnabled = false;
    if (OnCaptureStopped)
        OnCaptureStopped(this);
}

void TKAV2ConMan::PollDirectoryState() {
    uint8_t state = dsOffline;
    // The checks run in priority order: a directory that is both starting and online counts as
    // starting.
    if (dwyco_directory_starting() != 0) {
        state = dsStarting;
    } else if (dwyco_directory_online() != 0) {
        state = dsOnline;
        DirectoryReady = true;
    } else if (dwyco_directory_downloading() != 0) {
        state = dsDownloading;
        DirectoryReady = true;
    }
    // Handlers hear only of changes. A change from online to downloading reports "Downloading...",
    // and a repeat of the same state reports nothing.
    if (state == DirectoryState)
        return;
    DirectoryState = state;
    if (OnDirectoryStatus)
        OnDirectoryStatus(directoryStatusText(state));
}

void TKAV2ConMan::PollAudio() {
    if (OnSpeakerChange) {
        // Edge-triggered: the handler fires only when the engine's answer differs from the last
        // value passed on.
        const bool active = dwyco_get_audio_output_in_progress() != 0;
        if (active != SpeakerActive) {
            SpeakerActive = active;
            OnSpeakerChange(active);
        }
    }
    // The handler above may have unassigned this one.
    if (OnMicChange) {
        // The microphone counts as active when the engine reports it is not squelched.
        const bool active = dwyco_get_squelched() == 0;
        if (active != MicActive) {
            MicActive = active;
            OnMicChange(active);
        }
    }
}

void TKAV2ConMan::DebugLog(const std::string& Text) {
    // Messages are dropped unless debug mode is on and a handler is assigned, so logging costs
    // nothing when neither holds.
    if (DebugMode && OnDebugMessage)
        OnDebugMessage(Text);
}

void TKAV2ConMan::SetAdultRating(bool Adult) {
    AdultRating = Adult;
    if (Adult) {
        DebugLog("dwyco_set_rating(DWYCO_RATING_ADULT);");
        dwyco_set_rating(DWYCO_RATING_ADULT);
    } else {
        DebugLog("dwyco_set_rating(DWYCO_RATING_GENERAL);");
        dwyco_set_rating(DWYCO_RATING_GENERAL);
    }
}

void TKAV2ConMan::SetMute(bool Value) {
    Muted = Value;
    dwyco_set_all_mute(flag(Value));
}

void TKAV2ConMan::SetDoNotDisturb(bool Value) {
    DoNotDisturb = Value;
    DebugLog(Value ? "Calling dwyco_set_dnd TRUE" : "Calling dwyco_set_dnd FALSE");
    dwyco_set_dnd(flag(Value));
}

bool TKAV2ConMan::GetInvisible() {
    // Only an engine state of exactly 1 counts as invisible.
    return dwyco_get_invisible_state() == 1;
}

int TKAV2ConMan::SetInvisible(bool Value) {
    DebugLog(Value ? "Calling dwyco_set_invisible_state TRUE" : "Calling dwyco_set_invisible_state FALSE");
    return dwyco_set_invisible_state(flag(Value));
}

int TKAV2ConMan::PauseAllChannels(bool Value) {
    Paused = Value;
    return dwyco_pause_all_channels(flag(Value));
}

std::vector<TUnsavedWrite> TKAV2ConMan::UnsavedWrites(bool RetryFirst) {
    std::vector<TUnsavedWrite> out;
    if (!initialized_)
        return out;
    DWYCO_LIST list = nullptr;
    dwyco_get_unsaved_writes(&list, RetryFirst ? 1 : 0);
    const TkavioEngineList rows(list);
    // Each row becomes one record. A missing text column gives "", and a missing number gives 0.
    for (int i = 0; i < rows.Rows(); ++i)
        out.push_back({rows.Text(i, "000").value_or(""), rows.Text(i, "001").value_or(""),
                       static_cast<int>(rows.Number(i, "002").value_or(0)),
                       static_cast<int>(rows.Number(i, "003").value_or(0))});
    return out;
}

int TKAV2ConMan::UnsavedWriteFiles() {
    // A call without a list returns the engine's result directly. Before initialization the answer
    // is 0.
    return initialized_ ? dwyco_get_unsaved_writes(nullptr, 0) : 0;
}

void TKAV2ConMan::DebugDump() {
    dwyco_debug_dump();
}

void TKAV2ConMan::SetupAutoUpdate() {
    dwyco_setup_autoupdate(programFileName().c_str(), "cdcdll.dll", 0, 0);
    dwyco_set_autoupdate_status_callback(KAVIOConManCallbacks::AutoUpdateStatus);
}

void TKAV2ConMan::StartAutoUpdateDownload() {
    dwyco_start_autoupdate_download(KAVIOConManCallbacks::AutoUpdateProgress, nullptr,
                                    KAVIOConManCallbacks::AutoUpdateDone);
}

int TKAV2ConMan::AbortAutoUpdateDownload() {
    return dwyco_abort_autoupdate_download();
}

int TKAV2ConMan::ForceAutoUpdateCheck() {
    return dwyco_force_autoupdate_check();
}

bool TKAV2ConMan::SetExternalIMAccount(int Network, const std::string& Name, const std::string& Password) {
    if (!isExternalNetwork(Network))
        return false;
    ExternalIMAccount& account = externalIMAccounts_[static_cast<size_t>(Network)];
    // Reports a change when the account is given for the first time or its name or password
    // differs. The engine receives the info on every call, even when nothing changed.
    const bool changed = !account.given || account.name != Name || account.password != Password;
    account.given = true;
    account.name = Name;
    account.password = Password;
    dwyco_eim_set_acct_info(Network, Name.c_str(), Password.c_str());
    return changed;
}

void TKAV2ConMan::StartExternalIM(int Network) {
    if (!isExternalNetwork(Network))
        return;
    // started is this object's record of the request and is independent of the status the engine
    // reports through ExternalIMStatus.
    externalIMAccounts_[static_cast<size_t>(Network)].started = true;
    dwyco_eim_start(Network, KAVIOConManCallbacks::ExternalIMStatus);
}

void TKAV2ConMan::StopExternalIM(int Network) {
    if (!isExternalNetwork(Network))
        return;
    externalIMAccounts_[static_cast<size_t>(Network)].started = false;
    dwyco_eim_stop(Network);
}

bool TKAV2ConMan::ExternalIMStarted(int Network) const {
    return isExternalNetwork(Network) && externalIMAccounts_[static_cast<size_t>(Network)].started;
}

int TKAV2ConMan::ExternalIMStatus(int Network) const {
    // A number outside the external range reads as off instead of indexing the array.
    return isExternalNetwork(Network) ? externalIMStatus_[static_cast<size_t>(Network)] : DWYCO_EIM_STATE_OFF;
}

std::string TKAV2ConMan::ExternalIMActivity(int Network) const {
    const char* what = nullptr;
    if (isExternalNetwork(Network))
        dwyco_eim_state(Network, &what);
    // The engine may leave the text null, for example for an unknown network, and that becomes an
    // empty string.
    return what ? what : "";
}

void TKAV2ConMan::GetNetData(int& Primary, int& Secondary, int& Pal, int& Nat, int& RoutedPrimary,
                             int& RoutedSecondary, int& RoutedPal, int& Advertise) {
    dwyco_get_net_data(&Primary, &Secondary, &Pal, &Nat, &RoutedPrimary, &RoutedSecondary, &RoutedPal,
                       &Advertise, nullptr);
    // Logs the values after the engine has filled them in, in the order of the parameters.
    DebugLog("dwyco_get_net_data (Ports) = " +
             joinPorts({Primary, Secondary, Pal, Nat, RoutedPrimary, RoutedSecondary, RoutedPal, Advertise}));
}

void TKAV2ConMan::SetNetData(int Primary, int Secondary, int Pal, int Nat, int RoutedPrimary,
                             int RoutedSecondary, int RoutedPal, int Advertise) {
    DebugLog("dwyco_set_net_data (Ports) = " +
             joinPorts({Primary, Secondary, Pal, Nat, RoutedPrimary, RoutedSecondary, RoutedPal, Advertise}));
    dwyco_set_net_data(Primary, Secondary, Pal, 0, RoutedPrimary, RoutedSecondary, RoutedPal, Advertise, 0);
}
