// The main window's part in private chats: the call manager's chat and channel events, and the
// operations the chat windows call.
#include "KAVMainForm.h"

#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KavioVideoMan.h"
#include "PreviewForm.h"
#include "PrivChatForm.h"
#include "kavioCallMan.h"

// Like the call wiring, this does nothing without a call manager and replaces any earlier
// handlers.
void TfrmKAV2Main::WireChatEvents() {
    TKAV2CallMan* calls = ConMan ? ConMan->CallMan.get() : nullptr;
    if (!calls)
        return;
    calls->OnPrivateChatInit = [this](int UIId, int ChanId, const std::string& Name) {
        PrivateChatInitHandler(UIId, ChanId, Name);
    };
    calls->OnPrivateChatDisplay = [this](int UIId, const char* Com, int Arg1, int Arg2, const char* Str,
                                         int Len) {
        PrivateChatDisplayHandler(UIId, Com, Arg1, Arg2, Str, Len);
    };
    // The third string is ignored. Private is a reference, so the handler's choice goes back to
    // the call manager.
    calls->OnCallAcceptance = [this](int ChanId, const std::string& Name, const std::string&,
                                     const std::string& UID,
                                     bool& Private) { CallAcceptanceHandler(ChanId, Name, UID, Private); };
    calls->OnChannelDestroyed = [this](int ChanId, bool Private) {
        ChannelDestroyedHandler(ChanId, Private);
    };
}

// Returns 0 when there is no call manager. Otherwise it returns whatever the manager returns.
int TfrmKAV2Main::CommandFromKeyboard(int UIId, int Com, int Arg1, int Arg2, const char* Str, int Len) {
    if (!ConMan || !ConMan->CallMan)
        return 0;
    return ConMan->CallMan->CommandFromKeyboard(UIId, Com, Arg1, Arg2, Str, Len);
}

// The sound plays even when nothing is destroyed. The result is true only for a nonzero
// DestroyByUIId result.
bool TfrmKAV2Main::CloseVideoChannel(int UIId) {
    PlaySoundEvent("CallEnded");
    return ConMan && ConMan->CallMan && ConMan->CallMan->DestroyByUIId(UIId) != 0;
}

// The directory is hidden and its Hang Up button shown before the chat opens. Video is docked into
// the new chat only when VideoMan really is a TKAV2VideoMan.
void TfrmKAV2Main::PrivateChatInitHandler(int UIId, int ChanId, const std::string& Name) {
    ShowDirectory(false);
    ShowDirectoryCallButtons(true);
    ResumePausedSelfView();
    TfrmPrivChat* chat = KAVIOWinMan::ShowPrivateChat(UIId, ChanId, Name);
    if (auto* videos = ConMan ? dynamic_cast<TKAV2VideoMan*>(ConMan->VideoMan.get()) : nullptr)
        videos->DockVideoWindow(chat, ChanId);
}

void TfrmKAV2Main::PrivateChatDisplayHandler(int UIId, const char* Com, int Arg1, int Arg2, const char* Str,
                                             int Len) {
    // QPointer turns null once a chat window is deleted, so stale entries are skipped. Only the
    // first live, unreleased chat with the UIId gets the command, and a command with no match is
    // dropped.
    for (const QPointer<TfrmPrivChat>& chat : FPrivateChats)
        if (chat && !chat->Released() && chat->UIId == UIId) {
            chat->ApplyRemoteCommand(UIId, Com, Arg1, Arg2, Str, Len);
            return;
        }
}

void TfrmKAV2Main::CallAcceptanceHandler(int ChanId, const std::string& Name, const std::string& UID,
                                         bool& Private) {
    // Defaults to private. A channel that already has a private chat stays private even in a room,
    // because PublicChatCallAccepted is then never asked.
    Private = true;
    // In a room a channel without a private chat is a room user's; the room chat lists it.
    if (!KAVIOWinMan::FindPrivateChat(ChanId) && PublicChatCallAccepted(ChanId, Name, UID))
        Private = false;
    if (Private)
        if (TfrmPrivChat* chat = KAVIOWinMan::FindPrivateChat(ChanId))
            chat->SetPeerUid(UID);
}

// Private channels restore the Call button only when a chat was actually removed. Public channels
// go to the room's handler. The self view is resumed either way.
void TfrmKAV2Main::ChannelDestroyedHandler(int ChanId, bool Private) {
    if (Private) {
        if (KAVIOWinMan::RemovePrivateChat(ChanId)) {
            PlaySoundEvent("CallEnded");
            ShowDirectoryCallButtons(false);
        }
        // Checked even when no chat was removed. Panic, a minimised window or conference mode keep
        // the directory hidden.
        if (Settings && Settings->ReShowDirectory && PanicMode == 0 && !isMinimized() && ConMan &&
            !ConMan->ConferenceMode)
            ShowDirectory(true);
    } else {
        PublicChatChannelDestroyed(ChanId);
    }
    ResumePausedSelfView();
}

// Unpauses the preview only when the manager is paused and the self view is shown.
void TfrmKAV2Main::ResumePausedSelfView() {
    if (ConMan && ConMan->Paused && SelfViewShown && FPreview)
        FPreview->SetPaused(false);
}
