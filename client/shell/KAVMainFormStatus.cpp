// The main window's handlers of the connection manager's status events: audio in and out,
// the login's failure, room status texts, entering and leaving a room, new quick messages.
#include "KAVMainForm.h"

#include "DialogService.h"
#include "DirectoryForm.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "PublicChatForm.h"

// Every callback here calls back into this window; UnwireStatusEvents clears the same six
// callbacks, so the two lists must be kept in step.
void TfrmKAV2Main::WireStatusEvents() {
    if (!ConMan)
        return;
    ConMan->OnSpeakerChange = [this](bool On) { SpeakerChangeHandler(On); };
    ConMan->OnMicChange = [this](bool On) { MicChangeHandler(On); };
    ConMan->OnLoginFailed = [this](const std::string& Reason) { LoginFailedHandler(Reason); };
    ConMan->OnStatusText = [this](const std::string& Text) { StatusTextHandler(Text); };
    ConMan->OnConferenceMode = [this](bool Entered) { ConferenceModeHandler(Entered); };
    ConMan->OnNewQuickMessage = [this](TKAV2ConMan*) { NewQuickMessageHandler(); };
}

void TfrmKAV2Main::UnwireStatusEvents() {
    if (!ConMan)
        return;
    ConMan->OnSpeakerChange = nullptr;
    ConMan->OnMicChange = nullptr;
    ConMan->OnLoginFailed = nullptr;
    ConMan->OnStatusText = nullptr;
    ConMan->OnConferenceMode = nullptr;
    ConMan->OnNewQuickMessage = nullptr;
}

void TfrmKAV2Main::SpeakerChangeHandler(bool On) {
    // Only a real change touches the status bar; SpeakerState and MicState hold the last state
    // shown, so repeated reports of the same state do nothing.
    if (On == SpeakerState)
        return;
    sbMain->SetItemState("SPEAKER", On);
    SpeakerState = On;
}

void TfrmKAV2Main::MicChangeHandler(bool On) {
    if (On == MicState)
        return;
    sbMain->SetItemState("MIC", On);
    MicState = On;
}

void TfrmKAV2Main::LoginFailedHandler(const std::string& Reason) {
    // In panic mode the failure is not shown at all.
    if (PanicMode != 0 || !ConMan)
        return;
    // The box is posted rather than shown, so it opens on a later turn of the loop (see
    // WireManagerEvents); Reason is captured by value so the posted box keeps its own copy.
    ConMan->Prompts.Post([Reason] {
        vcl::messageBox("Login Error",
                        "The login to the server has failed. Please contact customer support to have "
                        "them reset your server password.\n\n" +
                            Reason,
                        vcl::MsgIcon::Warning, vcl::mbOK);
    });
}

void TfrmKAV2Main::StatusTextHandler(const std::string& Text) {
    if (FDirectory)
        FDirectory->ShowRoomStatus(Text);
    // The exact incorrect-password status text also opens the screening-password prompt, with -1
    // as its argument.
    if (Text == KAVIOWinMan::IncorrectPassword)
        KAVIOWinMan::ShowScreeningPassword(-1);
}

void TfrmKAV2Main::ConferenceModeHandler(bool Entered) {
    // The sound plays even with no room chat window; an existing window is put into or out of the
    // room.
    PlaySoundEvent(Entered ? "RoomEnter" : "RoomExit");
    if (!FPublicChat)
        return;
    if (Entered)
        FPublicChat->SetInRoom(true);
    else
        FPublicChat->RoomLeft();
}

void TfrmKAV2Main::NewQuickMessageHandler() {
    PlaySoundEvent("QuickMessage");
    SetMessageIndicator(true);
}
