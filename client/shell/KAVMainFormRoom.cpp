// The main window's room chat: the one window, kept from first use to the program's end.
#include "KAVMainForm.h"

#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KWFormUtils.h"
#include "PublicChatForm.h"
#include "VclApplication.h"
#include "kavioCallMan.h"
#include "kavioVideoWindows.h"

#include <QCheckBox>

// Without a call manager nothing is wired, so incoming room lines then never open the window.
void TfrmKAV2Main::WireRoomChatEvents() {
    if (!ConMan || !ConMan->CallMan)
        return;
    TKAV2CallMan& calls = *ConMan->CallMan;
    calls.OnPublicChatLine = [this](const std::string& Name, const std::string& Text) {
        PublicChatLineHandler(Name, Text);
    };
    // Call acceptance and channel ends reach the room chat through the private chat's handlers
    // (PublicChatCallAccepted, PublicChatChannelDestroyed).
    ConMan->OnVideoWindowInit = [this](int /*UIId*/, int ChanId) {
        // Only in conference mode does a new video window take a room user's name as its caption;
        // a channel the room chat does not list keeps its caption.
        std::string name;
        if (ConMan && ConMan->ConferenceMode && FPublicChat && FPublicChat->FindUserByChannel(ChanId, name))
            if (ConMan->VideoMan)
                ConMan->VideoMan->SetWindowCaption(ChanId, name);
    };
}

void TfrmKAV2Main::ShowPublicChat() {
    if (!FPublicChat) {
        // Made once and inserted into the application as a component. Its room state is taken from
        // the current conference mode because the window may first open after the room was
        // entered.
        FPublicChat = new TfrmPublicChat;
        FPublicChat->SetInRoom(ConMan && ConMan->ConferenceMode);
        vcl::Application::instance().InsertComponent(FPublicChat);
    }
    if (!FPublicChat->isVisible())
        FPublicChat->show();
}

void TfrmKAV2Main::TogglePublicChat() {
    // The first toggle always creates and shows the window; every later one flips its visibility.
    if (!FPublicChat)
        ShowPublicChat();
    else
        FPublicChat->setVisible(!FPublicChat->isVisible());
}

void TfrmKAV2Main::HidePublicChat() {
    if (FPublicChat)
        FPublicChat->hide();
}

void TfrmKAV2Main::PublicChatLineHandler(const std::string& Name, const std::string& Text) {
    // In panic mode an incoming line never pops the window up, but it is still added if the window
    // already exists.
    if (PanicMode == 0)
        ShowPublicChat();
    if (FPublicChat)
        FPublicChat->AddLine(Name, Text);
}

bool TfrmKAV2Main::PublicChatCallAccepted(int ChanId, const std::string& Name, const std::string& UID) {
    // Outside conference mode this returns false and the caller's user is not added to the room
    // list.
    if (!ConMan || !ConMan->ConferenceMode)
        return false;
    if (FPublicChat)
        FPublicChat->AddUser(Name, UID, ChanId);
    return true;
}

void TfrmKAV2Main::PublicChatChannelDestroyed(int ChanId) {
    if (FPublicChat)
        FPublicChat->RemoveUser(ChanId);
}

void TfrmKAV2Main::FreePublicChat() {
    if (!FPublicChat)
        return;
    // The two message checkboxes and the window position are saved while the window still exists,
    // before it is hidden and queued for deletion.
    if (Settings) {
        Settings->NoConMsg = FPublicChat->chkNoConMessages->isChecked();
        Settings->NoDisMsg = FPublicChat->chkNoDisMessages->isChecked();
    }
    KWFormUtils::SaveFormPosition(FPublicChat);
    FPublicChat->hide();
    FPublicChat->deleteLater();
}
