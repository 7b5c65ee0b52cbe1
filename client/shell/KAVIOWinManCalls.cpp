// The window manager's procedures for calls placed to users.
#include "KAVIOWinMan.h"

#include "CallingStatusForm.h"
#include "DirectoryForm.h"
#include "KAVMainForm.h"
#include "ScreeningPasswordForm.h"

namespace KAVIOWinMan {

namespace {

// Walks the application's forms in creation order and returns the first calling-status window that
// satisfies pred, or null when none does.
template <typename Pred>
TfrmCallingStatus* findCallingStatus(Pred pred) {
    // The exact class: a window derived from it does not match.
    for (QWidget* form : vcl::Application::instance().Components())
        if (form->metaObject() == &TfrmCallingStatus::staticMetaObject)
            if (auto* status = static_cast<TfrmCallingStatus*>(form); pred(*status))
                return status;
    return nullptr;
}

} // namespace

TfrmCallingStatus* FindCallingStatusByUid(const std::string& UserID) {
    return findCallingStatus([&](const TfrmCallingStatus& w) { return w.UID == UserID; });
}

TfrmCallingStatus* FindCallingStatusByChannel(int ChanId) {
    return findCallingStatus([&](const TfrmCallingStatus& w) { return w.ChannelID == ChanId; });
}

void CallUser(const std::string& Name, const std::string& Location, const std::string& UserID,
              const std::string& Host, const std::string& Password) {
    // A user already being called reuses their window, so each user has at most one calling-status
    // window from here.
    TfrmCallingStatus* status = FindCallingStatusByUid(UserID);
    if (!status) {
        // A new window is shown before StartCall, so the call starts in a visible window.
        status = CreateForm<TfrmCallingStatus>();
        status->show();
    }
    status->StartCall(Name, Location, UserID, Host, Password);
}

void RetryCallWithPassword(int ChanId, const std::string& Password) {
    if (TfrmCallingStatus* status = FindCallingStatusByChannel(ChanId)) {
        // The password is stored before PlaceCall so the new attempt carries it; a channel with no
        // window changes nothing.
        status->ContactPassword = Password;
        status->PlaceCall();
    }
}

void ShowCallStatus(int ChanId, const std::string& Text) {
    TfrmCallingStatus* status = FindCallingStatusByChannel(ChanId);
    if (!status)
        status = FindCallingStatusByChannel(-1);
    if (status) {
        status->ChannelID = ChanId;
        status->SetStatus(Text);
    }
    // The prompt opens even when no window took the status, and only on this exact text.
    if (Text == IncorrectPassword)
        ShowScreeningPassword(ChanId);
}

void ShowScreeningPassword(int ChanId) {
    // Each call opens a new prompt; an open one for the same channel is not reused.
    auto* prompt = CreateForm<TfrmScreeningPassword>();
    prompt->ChannelID = ChanId;
    prompt->show();
}

void CloseCallingStatus(int ChanId) {
    // Only the first window of the channel closes; nothing happens when there is none.
    if (TfrmCallingStatus* status = FindCallingStatusByChannel(ChanId))
        status->close();
}

QWidget* DirectoryOrMainForm() {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    // Null when there is no main window; a hidden directory falls back to the main window.
    if (main && main->FDirectory && main->FDirectory->isVisible())
        return main->FDirectory;
    return main;
}

} // namespace KAVIOWinMan
