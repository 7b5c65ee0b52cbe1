// The window manager's procedures for other users' profiles and for external pals.
#include "KAVIOWinMan.h"

#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOPalAddExternalForm.h"
#include "KAVMainForm.h"
#include "ProfileGetForm.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"

namespace KAVIOWinMan {

// Only direct children of the main window count, compared by exact class name. The result is empty
// without a main window.
std::vector<TfrmProfileGet*> ProfileViewers() {
    std::vector<TfrmProfileGet*> viewers;
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        for (TfrmProfileGet* viewer :
             main->findChildren<TfrmProfileGet*>(QString(), Qt::FindDirectChildrenOnly))
            // A class made from the viewer is not a viewer.
            if (QString::fromLatin1(viewer->metaObject()->className()) == "TfrmProfileGet")
                viewers.push_back(viewer);
    return viewers;
}

TfrmProfileGet* ShowProfile(const std::string& UserID) {
    TfrmProfileGet* viewer = nullptr;
    // Only the first open viewer is reused; it is cleared before taking the new id so the old
    // profile's fields do not stay.
    if (Settings && Settings->ReuseProfile) {
        const std::vector<TfrmProfileGet*> open = ProfileViewers();
        if (!open.empty()) {
            viewer = open.front();
            viewer->Clear();
            viewer->FUid = UserID;
        }
    }
    if (!viewer) {
        // The new viewer is a child of the main window, which is how ProfileViewers finds it
        // later.
        viewer = new TfrmProfileGet(TfrmKAV2Main::Current());
        viewer->FUid = UserID;
        viewer->show();
    }
    // The request goes out for both reused and new viewers; without a connection or user manager
    // no profile arrives to fill it.
    if (ConMan && ConMan->UserMan)
        ConMan->UserMan->GetProfile(UserID);
    return viewer;
}

void AddExternalPal() {
    int network = 0;
    std::string screenName;
    std::string nickName;
    // Execute fills the three out-values; a false return leaves the pal manager untouched.
    if (!TfrmKAVIOPalAddExternal::Execute(network, screenName, nickName))
        return;
    if (ConMan && ConMan->PalMan)
        ConMan->PalMan->AddExternalPal(network, screenName, nickName);
}

} // namespace KAVIOWinMan
