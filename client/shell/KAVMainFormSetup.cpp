// The main window's part in the sounds, skin and ignore-list windows.
#include "KAVMainForm.h"

#include "IgnoreListForm.h"
#include "KAVIOConMan.h"
#include "MessageCenterForm.h"
#include "kavioUserMan.h"

void TfrmKAV2Main::FreeIgnoreList() {
    // The pointer is cleared before the window goes, so IgnoredUserHandler stops filling it from
    // here on; deleteLater defers the delete to the event loop.
    TfrmIgnoreList* form = FIgnoreList.data();
    FIgnoreList = nullptr;
    if (!form)
        return;
    form->hide();
    form->deleteLater();
}

void TfrmKAV2Main::IgnoredUserHandler(const std::string& Name, const std::string& UID) {
    // Ignored users reported while the list is not open are dropped.
    if (FIgnoreList)
        FIgnoreList->AddUser(Name, UID);
}

void TfrmKAV2Main::TellMessageCenterUserIgnored(const std::string& UID, bool Ignore) {
    if (FMessageCenter)
        FMessageCenter->SetUserIgnored(UID, Ignore);
}

void TfrmKAV2Main::WireSetupEvents() {
    if (ConMan && ConMan->UserMan)
        ConMan->UserMan->OnIgnoredUser = [this](const std::string& Name, const std::string& UID) {
            IgnoredUserHandler(Name, UID);
        };
}
