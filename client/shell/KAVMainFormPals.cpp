// The directory's pals, networks and message indicator: the pal manager's events and the
// external networks' status go to the directory, and the new-message indicator shows on the
// status bar and on the directory's message-center button.
#include "KAVMainForm.h"

#include "DirectoryForm.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "TrayIcon.h"
#include "kavioPalMan.h"

void TfrmKAV2Main::WirePalEvents() {
    if (!ConMan || !ConMan->PalMan)
        return;
    TKAV2PalMan& pals = *ConMan->PalMan;
    // The directory may go first: every event checks it is still there.
    QPointer<TfrmDirectory> directory = FDirectory;
    pals.OnPalAuthRequired = [directory](const std::string& UserID, const std::string& UserName) {
        if (directory)
            directory->PalAuthRequired(UserID, UserName);
    };
    pals.OnPalUpdate = [directory](const std::string& NickName, const std::string& UserID,
                                   TkavioOnlineStatus OnlineState) {
        if (directory)
            directory->PalUpdate(NickName, UserID, static_cast<int>(OnlineState));
    };
    pals.OnPalRemove = [directory](const std::string& UserID) {
        if (directory)
            directory->PalRemoved(UserID);
    };
    pals.OnPalListUpdateBegin = [directory] {
        if (directory)
            directory->PalListBegin();
    };
    pals.OnPalListUpdateDone = [directory] {
        if (directory)
            directory->PalListDone();
    };
    ConMan->OnExternalIMStatus = [directory](int Network, int Status) {
        if (directory)
            directory->ExternalIMStatus(Network, Status);
    };
    // A network may have started before the directory was made.
    if (directory)
        for (int network = DWYCO_EIM_ICQ; network <= DWYCO_EIM_YAHOO; ++network)
            directory->ExternalIMStatus(network, ConMan->ExternalIMStatus(network));
}

void TfrmKAV2Main::SetMessageIndicator(bool On) {
    if (sbMain) {
        sbMain->SetBlinkMessage(On);
        sbMain->SetItemState("QM", On);
    }
    if (TrayIcon1) {
        TrayIcon1->setActive(On);
        TrayIcon1->setAnimate(On);
    }
    if (FDirectory)
        FDirectory->SetMessageBlink(On);
}

void TfrmKAV2Main::ClearMessageIndicator() {
    SetMessageIndicator(false);
}
