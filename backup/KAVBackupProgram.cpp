#include "KAVBackupProgram.h"

#include "KAVBackupForm.h"
#include "VclApplication.h"

#include <QApplication>

namespace KAVBackupProgram {

int Run(QApplication& App) {
    vcl::Application::instance().setTitle(ApplicationTitle);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    App.setQuitOnLastWindowClosed(true);

    TfrmKAVBackup Form(false);
    vcl::Application::instance().setMainForm(&Form);
    Form.show();
    return App.exec();
}

} // namespace KAVBackupProgram
