#pragma once
// The connection manager's engine callbacks. Each finds the manager through the global
// ConMan (doing nothing once it is gone), hands its arguments on, and lets no exception
// return into the engine: one is written to the debug log and dropped.
#include "dwyco.h"

namespace KAVIOConManCallbacks {

// Writes "EXCEPTION in engine callback <name>" to the manager's debug log when the manager is
// still there; never throws.
void ReportException(const char* name) noexcept;

// Runs the client's part of an engine callback. No exception may unwind into the engine.
template <class F>
void Guarded(const char* name, F&& f) noexcept {
    try {
        f();
    } catch (...) {
        ReportException(name);
    }
}

void Emergency(int problem, int must_exit, const char* text);
void LoginResult(const char* text, int result);
void Motd(int id, const char* text, int flags);
// The list belongs to the callback and is released when it returns.
void DirectoryDownloaded(DWYCO_LIST list);
void VideoDisplay(int ui_id, void* pixels, int cols, int rows, int depth);
void VideoDisplayInit(int chan_id, int ui_id);
// A sender id that is not exactly 10 bytes is handed on as missing (empty).
void ZapAppearance(int offer_id, const char* name, int size, const char* uid, int len_uid);
void DebugMessage(int status, const char* text);
void AutoUpdateStatus(int status, const char* text);
void AutoUpdateDone(int result);
void AutoUpdateProgress(void* arg, const char* text, int percent);
void ExternalIMStatus(int network, const char* text, int status);
void ZapStopped(int id, void* arg);
void ViewStopped(int id, void* arg);
void MessageSendStatus(int comp_id, int code, void* arg);
void MessageSendDetail(int comp_id, const char* text, int percent, void* arg);
void ServerMessageProgress(int id, const char* text, int percent, void* arg);
void ServerMessageStatus(int id, int status, const char* msg_id, void* arg);
void RoomCommand(const char* cmd, void* arg, int success, const char* failed_reason);

} // namespace KAVIOConManCallbacks
