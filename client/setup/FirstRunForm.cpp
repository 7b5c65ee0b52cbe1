#include "FirstRunForm.h"

#include <QApplication>
#include <QPointer>
#include <QToolButton>

#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "VclApplication.h"

TfrmFirstRun::TfrmFirstRun(QWidget* parent) : QDialog(parent) {
    setObjectName("frmFirstRun");
    setWindowTitle("Welcome");
}

void TfrmFirstRun::Execute() {
    QPointer<TfrmKAV2Main> main = qobject_cast<TfrmKAV2Main*>(vcl::Application::instance().mainForm());
    if (!main || !Settings)
        return;
    QPointer<TfrmFirstRun> wizard = new TfrmFirstRun(main);
    main->FFirstRun = wizard;
    Settings->FirstRun = false;
    main->FirstRunActive = true;
    wizard->exec();
    delete wizard.data();
    if (main)
        main->FirstRunActive = false;
    // The program may have been closed while the wizard ran.
    if (!main || main->IsClosing() || !Settings)
        return;
    Settings->Save();
    if (main->ConMan) {
        main->ConMan->SetAdultRating(Settings->AdultRating);
        main->ConMan->ChangeSettings(true);
    }
    if (!Settings->NoVideo) {
        try {
            main->ShowSelfView(true);
        } catch (...) {
            // The client runs on without a self view.
        }
    } else {
        main->btnSelfView->setEnabled(false);
        main->sbMain->SetItemState("CAMERA", false);
    }
    QApplication::processEvents();
    if (main && !main->IsClosing() && Settings && Settings->ShowDirectory)
        main->ShowDirectory(true);
}
