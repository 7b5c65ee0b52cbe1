// The window manager's sounds, skins and ignore-list procedures.
#include "KAVIOWinMan.h"

#include "IgnoreListForm.h"
#include "KAVMainForm.h"
#include "SkinChooserForm.h"
#include "VclApplication.h"

namespace KAVIOWinMan {

void ShowSkinChooser() {
    // The chooser runs modally on the stack and is destroyed on return; what it applied stays.
    TfrmSkinChooser chooser;
    chooser.exec();
}

void ShowIgnoreList() {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!main)
        return;
    // Created once and kept by the main window. It is not made with CreateForm, so it is not
    // marked delete-on-close here.
    if (!main->FIgnoreList) {
        auto* form = new TfrmIgnoreList;
        vcl::Application::instance().InsertComponent(form);
        main->FIgnoreList = form;
    }
    main->FIgnoreList->show();
    main->FIgnoreList->raise();
    main->FIgnoreList->activateWindow();
}

} // namespace KAVIOWinMan
