// The main window's message center: created on first use, shown and hidden, freed at exit.
#include "KAVMainForm.h"

#include <QTimer>

#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "MessageCenterForm.h"
#include "kavioInbox.h"
#include "kavioUserMan.h"

namespace {

// Every message event of the managers goes to the window while it exists; it can go before
// the managers, so each event looks for it afresh.
void wire(TKAV2ConMan& Manager, QPointer<TfrmMessageCenter> Center) {
    if (Manager.UserMan)
        Manager.UserMan->OnUserListed = [Center](const std::string& Name, const std::string& UID) {
            if (Center)
                Center->AddUser(Name, UID);
        };
    auto addUnread = [Center](const TkavioMessageItem& Item) {
        if (Center)
            Center->AddUnread(Item);
    };
    if (Manager.Inbox)
        Manager.Inbox->OnNewMessage = addUnread;
    Manager.OnUnreadMessage = addUnread;
    Manager.OnMessageRow = [Center](const std::string& Body, const std::string& Date,
                                    const std::string& MessageId, bool Sent) {
        if (Center)
            Center->AddMessageRow(Body, Date, MessageId, Sent);
    };
    Manager.OnMessageListDone = [Center](TKAV2ConMan*) {
        if (Center)
            Center->MessageListDone();
    };
    Manager.OnViewStopped = [Center](int ViewId) {
        if (Center)
            Center->ViewStopped(ViewId);
    };
    Manager.OnServerMessageStatus = [Center](int FetchId, int Code, const std::string& MessageId) {
        if (Center)
            Center->ServerMessageStatus(FetchId, Code, MessageId);
    };
    Manager.OnServerMessageProgress = [Center](int FetchId, const char* Text, int Percent) {
        if (Center)
            Center->ServerMessageProgress(FetchId, Text, Percent);
    };
}

void unwire(TKAV2ConMan& Manager) {
    if (Manager.UserMan)
        Manager.UserMan->OnUserListed = nullptr;
    if (Manager.Inbox)
        Manager.Inbox->OnNewMessage = nullptr;
    Manager.OnUnreadMessage = nullptr;
    Manager.OnMessageRow = nullptr;
    Manager.OnMessageListDone = nullptr;
    Manager.OnViewStopped = nullptr;
    Manager.OnServerMessageStatus = nullptr;
    Manager.OnServerMessageProgress = nullptr;
}

} // namespace

void TfrmKAV2Main::ShowMessageCenter(bool Restore) {
    ClearMessageIndicator();
    if (!FMessageCenter) {
        if (ConMan && ConMan->UserMan)
            ConMan->UserMan->Refresh();
        FMessageCenter = new TfrmMessageCenter();
        if (ConMan) {
            wire(*ConMan, FMessageCenter);
            ConMan->MessageCenterShown = true;
        }
        FMessageCenter->show();
        return;
    }
    if (FMessageCenter->isMinimized()) {
        FMessageCenter->setWindowState(FMessageCenter->windowState() & ~Qt::WindowMinimized);
        return;
    }
    if (Restore) {
        FMessageCenter->show();
        FMessageCenter->raise();
        return;
    }
    if (ConMan)
        ConMan->MessageCenterShown = true;
    FMessageCenter->setVisible(FMessageCenter->isHidden());
}

void TfrmKAV2Main::FreeMessageCenter() {
    if (ConMan) {
        ConMan->MessageCenterShown = false;
        unwire(*ConMan);
    }
    // Called from the window's own close: it goes at the next turn of the loop.
    if (FMessageCenter)
        FMessageCenter->deleteLater();
    FMessageCenter = nullptr;
}

bool TfrmKAV2Main::CloseMessageCenterForExit() {
    if (!FMessageCenter)
        return true;
    if (FMessageCenter->isMinimized())
        FMessageCenter->setWindowState(FMessageCenter->windowState() & ~Qt::WindowMinimized);
    ClosingMessageCenter = true;
    FMessageCenter->ReloadUsers();
    FMessageCenter->close();
    ClosingMessageCenter = false;
    // Still there: the user cancelled the question about unsaved messages.
    return !FMessageCenter;
}

void TfrmKAV2Main::WireInboxSave() {
    if (!ConMan || !ConMan->Inbox)
        return;
    // The first change starts the wait; later ones are saved with it.
    ConMan->Inbox->OnChanged = [this] {
        if (!writersStopped_ && !timerInboxSave->isActive())
            timerInboxSave->start();
    };
}

void TfrmKAV2Main::SaveInbox() {
    // Once closing, the exit saves it.
    if (FClosing || writersStopped_ || !ConMan || !ConMan->Inbox)
        return;
    if (const ktabledb::TableResult saved = ConMan->Inbox->Save(); !saved)
        DebugLog("Inbox, save failed: " + saved.error);
}
