// The main window's handlers of the calls the user places: to a user (the calling-status
// window) and to an address (the direct connect window).
#include "KAVMainForm.h"

#include "DirectConnectForm.h"
#include "DirectoryForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "kavioCallMan.h"

// Points the call manager's status and established callbacks at this window's handlers, replacing
// any set before. It does nothing while the connection or call manager is missing, so it has to
// run after both exist. Each lambda holds a raw this.
void TfrmKAV2Main::WirePlacedCallEvents() {
    if (!ConMan || !ConMan->CallMan)
        return;
    ConMan->CallMan->OnCallStatus = [this](int ChanId, const std::string& Text, bool Private, bool Direct) {
        CallStatusHandler(ChanId, Text, Private, Direct);
    };
    ConMan->CallMan->OnCallEstablished = [this](int ChanId, const std::string& UID, bool Private,
                                                bool Direct) {
        CallEstablishedHandler(ChanId, UID, Private, Direct);
    };
}

// Direct and Private are checked separately, so one status can reach both the direct connect
// window and the calling-status window. With neither set, the text is dropped.
void TfrmKAV2Main::CallStatusHandler(int ChanId, const std::string& Text, bool Private, bool Direct) {
    if (Direct)
        if (TfrmDirectConnect* window = DirectConnectForm::DirectConnect())
            window->SetStatus(Text);
    if (Private)
        KAVIOWinMan::ShowCallStatus(ChanId, Text);
}

// A private call closes its calling-status window. Otherwise the peer joins the directory's public
// chat, if there is a directory. The direct connect window closes once the call is made.
void TfrmKAV2Main::CallEstablishedHandler(int ChanId, const std::string& UID, bool Private, bool Direct) {
    if (Private)
        KAVIOWinMan::CloseCallingStatus(ChanId);
    else if (FDirectory)
        FDirectory->AddUserToPublicChat(ChanId, UID);
    if (Direct)
        if (TfrmDirectConnect* window = DirectConnectForm::DirectConnect())
            window->close();
}
