/*
 * Turns the engine's C callbacks into calls on the connection manager, and those calls into its
 * events. Each function of KAVIOConManCallbacks first converts its arguments: null texts become
 * empty strings and sender ids become hex text. It then calls the manager through withManager,
 * which reads the global ConMan at that moment and runs the call inside Guarded. The manager's
 * methods fire the matching On... event only when it is assigned. Some of them first write to the
 * debug log, keep the external network's status, or route video frames by their ids.
 */
#include "KAVIOConManCallbacks.h"

#include "KAVIOConMan.h"
#include "UserId.h"
#include "kavioEngineList.h"
#include "kavioVideoWindows.h"

#include <string>
#include <string_view>

namespace {

// The engine may pass null; building std::string from null is undefined, so null turns into an
// empty text.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

// Runs the manager's part of a callback, when the manager is still there.
template <class F>
void withManager(const char* name, F&& f) noexcept {
    // ConMan is read anew at every callback, so a callback that comes after the manager is gone
    // (ConMan null) does nothing; an exception thrown by f is caught and logged by Guarded.
    KAVIOConManCallbacks::Guarded(name, [&] {
        if (TKAV2ConMan* m = ConMan)
            f(*m);
    });
}

// Converts only an id of exactly UserId::Size bytes. A null pointer, any other length, or bytes
// that fromBytes refuses all give an empty text, which reaches OnZapAppeared as a missing sender.
std::string uidHex(const char* uid, int len) {
    if (!uid || len != static_cast<int>(UserId::Size))
        return std::string();
    const auto id = UserId::fromBytes(std::string_view(uid, UserId::Size));
    return id ? id->hex() : std::string();
}

// Label for the debug log line only. A number outside 0..4 adds nothing to the line.
const char* networkWord(int network) {
    switch (network) {
    case 0:
        return " kvb ";
    case 1:
        return " ICQ ";
    case 2:
        return " AIM ";
    case 3:
        return " MSN ";
    case 4:
        return " YAH ";
    default:
        return "";
    }
}

// Labels codes 1 to 5 for the log line. Any other code is logged bare and still reaches
// OnMessageSendStatus unchanged.
const char* sendStatusName(int code) {
    switch (code) {
    case 1:
        return " MSG_SEND_OK";
    case 2:
        return " MSG_SEND_FAILED";
    case 3:
        return " MSG_IGNORED";
    case 4:
        return " MSG_ATTACHMENT_DECLINED";
    case 5:
        return " MSG_ATTACHMENT_FAILED";
    default:
        return "";
    }
}

// Null for any result outside 0..3, so AutoUpdateDoneCallback skips the log line but still raises
// OnAutoUpdateDone.
const char* autoUpdateDoneLine(int result) {
    switch (result) {
    case 0:
        return "autoupdate_done: SIGNATURE_FAILED";
    case 1:
        return "autoupdate_done: DOWNLOAD_FAILED";
    case 2:
        return "autoupdate_done: RUN_FAILED";
    case 3:
        return "autoupdate_done: IN_PROGRESS";
    default:
        return nullptr;
    }
}

} // namespace

namespace KAVIOConManCallbacks {

void Emergency(int problem, int must_exit, const char* t) {
    withManager("emergency", [&](TKAV2ConMan& m) { m.EmergencyCallback(problem, must_exit, text(t)); });
}

void LoginResult(const char* t, int result) {
    withManager("login result", [&](TKAV2ConMan& m) { m.LoginResultCallback(text(t), result); });
}

void Motd(int, const char* t, int) {
    withManager("motd", [&](TKAV2ConMan& m) { m.AdminMessageCallback(text(t)); });
}

// The manager gets the raw handle and must not keep it past the call: owned frees it when this
// function returns, after the manager is done.
void DirectoryDownloaded(DWYCO_LIST list) {
    // Released on every path, also when no manager takes it.
    const TkavioEngineList owned(list);
    withManager("directory downloaded", [&](TKAV2ConMan& m) { m.DirectoryDownloadedCallback(list); });
}

void VideoDisplay(int ui_id, void* pixels, int cols, int rows, int depth) {
    withManager("video display",
                [&](TKAV2ConMan& m) { m.VideoDisplayCallback(ui_id, pixels, cols, rows, depth); });
}

void VideoDisplayInit(int chan_id, int ui_id) {
    withManager("video display init", [&](TKAV2ConMan& m) { m.VideoDisplayInitCallback(chan_id, ui_id); });
}

void ZapAppearance(int offer_id, const char* name, int size, const char* uid, int len_uid) {
    withManager("zap appearance", [&](TKAV2ConMan& m) {
        // A sender id of the wrong length arrives as an empty text, not as an error.
        m.ZapAppearanceCallback(offer_id, text(name), size, uidHex(uid, len_uid));
    });
}

void DebugMessage(int, const char*) {
    // The engine's own debug messages are not shown.
}

void AutoUpdateStatus(int status, const char* t) {
    withManager("autoupdate status", [&](TKAV2ConMan& m) { m.AutoUpdateStatusCallback(status, text(t)); });
}

void AutoUpdateDone(int result) {
    withManager("autoupdate done", [&](TKAV2ConMan& m) { m.AutoUpdateDoneCallback(result); });
}

void AutoUpdateProgress(void*, const char* t, int percent) {
    withManager("autoupdate progress",
                [&](TKAV2ConMan& m) { m.AutoUpdateProgressCallback(text(t), percent); });
}

void ExternalIMStatus(int network, const char* t, int status) {
    withManager("eim status", [&](TKAV2ConMan& m) { m.ExternalIMStatusCallback(network, text(t), status); });
}

void ZapStopped(int id, void*) {
    withManager("zap stopped", [&](TKAV2ConMan& m) { m.ZapStoppedCallback(id); });
}

void ViewStopped(int id, void*) {
    withManager("view stopped", [&](TKAV2ConMan& m) { m.ViewStoppedCallback(id); });
}

void MessageSendStatus(int comp_id, int code, void*) {
    withManager("message send status", [&](TKAV2ConMan& m) { m.MessageSendStatusCallback(comp_id, code); });
}

void MessageSendDetail(int comp_id, const char* t, int percent, void*) {
    withManager("message send detail",
                [&](TKAV2ConMan& m) { m.MessageSendDetailCallback(comp_id, text(t), percent); });
}

void ServerMessageProgress(int id, const char* t, int percent, void*) {
    // Unlike the other callbacks, the text goes on as the engine's raw pointer, possibly null and
    // valid only during this call; the manager converts it only for its log line.
    withManager("server message progress",
                [&](TKAV2ConMan& m) { m.ServerMessageProgressCallback(id, t, percent); });
}

void ServerMessageStatus(int id, int status, const char* msg_id, void*) {
    withManager("server message status",
                [&](TKAV2ConMan& m) { m.ServerMessageStatusCallback(id, status, text(msg_id)); });
}

void RoomCommand(const char* cmd, void*, int success, const char* failed_reason) {
    // Any nonzero success counts as true; the failure reason is passed on even when the command
    // succeeded.
    withManager("room command",
                [&](TKAV2ConMan& m) { m.RoomCommandCallback(text(cmd), success != 0, text(failed_reason)); });
}

void ReportException(const char* name) noexcept {
    // The manager may be gone by the time the exception is caught, so it is looked up again.
    try {
        if (TKAV2ConMan* m = ConMan)
            m->DebugLog(std::string("EXCEPTION in engine callback ") + name);
    } catch (...) {
    }
}

} // namespace KAVIOConManCallbacks

// ---- The manager's side ----------------------------------------------------------------------

void TKAV2ConMan::EmergencyCallback(int Problem, int ExitCode, const std::string& Text) {
    // Only exit code 1 means the client must exit; 0, 2 or any other value is passed on as false.
    if (OnEmergency)
        OnEmergency(Problem, ExitCode == 1, Text);
}

void TKAV2ConMan::AdminMessageCallback(const std::string& Text) {
    if (OnAdminMessage)
        OnAdminMessage(Text);
}

void TKAV2ConMan::VideoDisplayCallback(int UIId, void* Pixels, int Width, int Height, int Depth) {
    // A frame of the held preview id goes only to OnPreviewFrame and never to a stream window,
    // even when no handler is set.
    if (UIId == FvideoPreviewID) {
        if (OnPreviewFrame)
            OnPreviewFrame(UIId, Pixels, Width, Height, Depth);
        return;
    }
    // RouteFrame returning false (no window for this id), or having no VideoMan, lets the frame
    // fall through to OnVideoFrame.
    if (VideoMan && VideoMan->RouteFrame(UIId, Pixels, Width, Height, Depth))
        return;
    if (OnVideoFrame)
        OnVideoFrame(UIId, Pixels, Width, Height, Depth);
}

void TKAV2ConMan::VideoDisplayInitCallback(int ChanId, int UIId) {
    // A window is asked for in every mode. The event is raised only in conference mode, with its
    // arguments swapped to (UIId, ChanId).
    if (VideoMan)
        VideoMan->CreateVideoWindow(UIId, ChanId, ConferenceMode);
    if (ConferenceMode && OnVideoWindowInit)
        OnVideoWindowInit(UIId, ChanId);
}

void TKAV2ConMan::ZapAppearanceCallback(int OfferId, const std::string& Name, int Size,
                                        const std::string& SenderUID) {
    if (OnZapAppeared)
        OnZapAppeared(OfferId, Name, Size, SenderUID);
}

void TKAV2ConMan::AutoUpdateStatusCallback(int Status, const std::string& Text) {
    // Status 0 means the check failed, 1 that it succeeded with nothing new, 2 that an update is
    // there. Status 1, for example, gives (Text, true, false). Any other status is dropped.
    if (Status < 0 || Status > 2 || !OnAutoUpdateStatus)
        return;
    OnAutoUpdateStatus(Text, Status >= 1, Status == 2);
}

void TKAV2ConMan::AutoUpdateDoneCallback(int Result) {
    if (const char* line = autoUpdateDoneLine(Result))
        DebugLog(line);
    if (OnAutoUpdateDone)
        OnAutoUpdateDone(Result);
}

void TKAV2ConMan::AutoUpdateProgressCallback(const std::string& Text, int Percent) {
    if (OnAutoUpdateProgress)
        OnAutoUpdateProgress(Text, Percent);
}

void TKAV2ConMan::ExternalIMStatusCallback(int Network, const std::string& Text, int Status) {
    // Only networks 1..4 are stored for ExternalIMStatus. The event fires for any positive number,
    // and every report is logged, so network 0 is logged but raises no event.
    if (Network >= DWYCO_EIM_ICQ && Network <= DWYCO_EIM_YAHOO)
        externalIMStatus_[static_cast<size_t>(Network)] = Status;
    if (Network > 0 && OnExternalIMStatus)
        OnExternalIMStatus(Network, Status);
    DebugLog("EIM Status: " + std::string(networkWord(Network)) + std::to_string(Status) + " " + Text);
}

void TKAV2ConMan::ZapStoppedCallback(int CompId) {
    if (OnZapStopped)
        OnZapStopped(CompId);
}

void TKAV2ConMan::ViewStoppedCallback(int ViewId) {
    if (OnViewStopped)
        OnViewStopped(ViewId);
}

void TKAV2ConMan::MessageSendStatusCallback(int CompId, int Code) {
    // The log shows the raw code followed by its label, e.g. "Code=2 MSG_SEND_FAILED".
    DebugLog("msg_callback, ID: " + std::to_string(CompId) + " Code=" + std::to_string(Code) +
             sendStatusName(Code));
    if (OnMessageSendStatus)
        OnMessageSendStatus(CompId, Code);
}

void TKAV2ConMan::MessageSendDetailCallback(int CompId, const std::string& Text, int Percent) {
    // Percent is left out of the log line but goes to OnMessageSendProgress.
    DebugLog("detail_callback, ID: " + std::to_string(CompId) + " msg = " + Text);
    if (OnMessageSendProgress)
        OnMessageSendProgress(CompId, Percent, Text);
}

void TKAV2ConMan::ServerMessageProgressCallback(int Id, const char* Text, int Percent) {
    DebugLog("Message_Download_Status, ID: " + std::to_string(Id) + " msg = " + text(Text));
    if (OnServerMessageProgress)
        OnServerMessageProgress(Id, Text, Percent);
}
