#include "KAVIOWinMan.h"

#include "AutoUpdateForm.h"
#include "DebugForm.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "OptionsForm.h"

namespace KAVIOWinMan {

TfrmAutoUpdate* ShowAutoUpdate() {
    auto* form = new TfrmAutoUpdate;
    vcl::Application::instance().InsertComponent(form);
    form->show();
    return form;
}

bool OptionsShown() {
    // The main window keeps its options window as its own child, not the application's.
    const TfrmKAV2Main* main = TfrmKAV2Main::Current();
    return (main && main->FOptionsForm) || FindForm("TfrmOptions", SearchFrom::Last);
}

void ToggleDebugLog() {
    if (!Settings)
        return;
    Settings->Debug = !Settings->Debug;
    if (ConMan)
        ConMan->DebugMode = Settings->Debug;
    if (!Settings->Debug) {
        DebugForm::HideDebugWindow();
        return;
    }
    // A log closed earlier is only hidden: it comes back with the first line.
    DebugForm::ShowDebugWindow();
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->DebugLog("Debug started...");
    else
        DebugForm::AddDebugLine("Debug started...");
}

} // namespace KAVIOWinMan
