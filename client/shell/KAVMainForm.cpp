#include "KAVMainForm.h"

#include <QApplication>

#include "KAV2Settings.h"
#include "KAVBackupForm.h"
#include "KAVIOglobal.h"
#include "KAVInstanceManager.h"
#include "VclApplication.h"
#include "kavioIgnoreList.h"
#include "kavioPalMan.h"

TfrmKAV2Main::TfrmKAV2Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmKAV2Main");
    vcl::Application::instance().setMainForm(this);

    if (KAVInstanceManager* guard = KAVInstanceManager::Running())
        guard->OnInstance = [this] { BringToFront(); };

    const QString caption = Settings ? QString::fromStdString(Settings->GetFullTitle()) : QString();
    setWindowTitle(caption);
    vcl::Application::instance().setTitle(caption);
    if (qApp)
        QApplication::setApplicationDisplayName(caption);
}

TfrmKAV2Main::~TfrmKAV2Main() {
    // The guard outlives this window; it must not call into it afterwards.
    if (KAVInstanceManager* guard = KAVInstanceManager::Running())
        guard->OnInstance = nullptr;
    Settings.reset();
}

void TfrmKAV2Main::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TfrmKAV2Main::ShowBackupUtility() {
    if (TfrmKAVBackup::Execute())
        CloseAfterRestore();
}

void TfrmKAV2Main::CloseAfterRestore() {
    KAVIOglobal::SkinMessageBox("KAVIO Backup",
                                "Your account files have been restored.\n\nKAVIO will now close. "
                                "Start it again to use the restored account.",
                                vcl::mbOK, KAVIOglobal::mtInformation);
    if (Settings)
        Settings->WriteOnFree = false;
    if (PalMan)
        PalMan->WriteOnFree = false;
    if (IgnoreList)
        IgnoreList->WriteOnFree = false;
    close();
}
