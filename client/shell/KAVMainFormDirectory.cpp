/*
 * Connects the connection manager's directory and server-list events to the directory window, and
 * switches that window between its Call and Hang Up buttons. Each callback holds a guarded pointer
 * to the directory, so events that arrive after it is deleted do nothing. User-list events also
 * need the directory to still be waiting for a listing. Server-list and fetching events do not.
 */
#include "KAVMainForm.h"

#include "DirectoryForm.h"
#include "KAVIOConMan.h"

#include <QLabel>
#include <QToolButton>

void TfrmKAV2Main::WireDirectoryEvents() {
    if (!ConMan || !FDirectory)
        return;
    // The directory can go before the manager: every event looks for it afresh. A directory
    // the window no longer waits for (a late one of a server it left) is not shown.
    QPointer<TfrmDirectory> directory = FDirectory;
    ConMan->OnDirectoryClear = [directory](int) {
        if (directory && directory->TakesDirectory())
            directory->ClearUserList();
    };
    ConMan->OnDirectoryEntry = [directory](const std::string& Name, const std::string& Location,
                                           const std::string& Comment, const std::string& UID, int Type,
                                           bool IsRoom) {
        if (directory && directory->TakesDirectory())
            directory->AddEntry(Name, Location, Comment, UID, Type, IsRoom);
    };
    ConMan->OnDirectoryLoaded = [directory](TKAV2ConMan*) {
        if (directory && directory->TakesDirectory())
            directory->DirectoryLoaded();
    };
    // No TakesDirectory check here: server-list and fetching events reach any directory that still
    // exists.
    ConMan->OnServerListClear = [directory](TKAV2ConMan*) {
        if (directory)
            directory->ClearServerTree();
    };
    ConMan->OnServerEntry = [directory](const std::string& Category, const std::string& ServerName,
                                        bool Adult) {
        if (directory)
            directory->AddServer(Category, ServerName, Adult);
    };
    ConMan->OnServerListDone = [directory](TKAV2ConMan*) {
        if (directory)
            directory->ServerListDone();
    };
    ConMan->OnFetchingDirectory = [directory](TKAV2ConMan*) {
        if (directory)
            directory->FetchingDirectory();
    };
}

// Calling shows Hang Up, hides Call and clears the sbPanel2 label. Not calling swaps the buttons
// back and leaves the label as it is. A missing button is skipped.
void TfrmKAV2Main::ShowDirectoryCallButtons(bool Calling) {
    if (!FDirectory)
        return;
    if (FDirectory->btnHangUp)
        FDirectory->btnHangUp->setVisible(Calling);
    if (FDirectory->btnCall)
        FDirectory->btnCall->setVisible(!Calling);
    if (Calling)
        if (auto* status = FDirectory->findChild<QLabel*>("sbPanel2"))
            status->clear();
}
