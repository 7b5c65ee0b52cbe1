#include "KAVMainForm.h"

#include <QApplication>

#include "KAV2Settings.h"
#include "KAVInstanceManager.h"
#include "VclApplication.h"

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
