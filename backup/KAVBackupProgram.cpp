#include "KAVBackupProgram.h"

#include "ClientFolderRegistry.h"
#include "DialogService.h"
#include "KAVBackupForm.h"
#include "RestoreCommit.h"
#include "VclApplication.h"

#include <QApplication>

namespace KAVBackupProgram {

int Run(QApplication& App) {
    vcl::Application::instance().setTitle(ApplicationTitle);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    App.setQuitOnLastWindowClosed(true);
    // A restore into the client's folder cut off by a crash is finished (or undone) first. One
    // that cannot be finished leaves that account mixed: the program ends, as the client does,
    // rather than back it up or restore over it.
    if (std::string Folder = ClientFolderRegistry::FindClientFolder(); !Folder.empty())
        if (std::string Message = RestoreCommit::FinishBeforeUse(Folder); !Message.empty()) {
            vcl::messageBox(RestoreCommit::NotFinishedCaption, Message, vcl::MsgIcon::Error, vcl::mbOK);
            return 1;
        }

    TfrmKAVBackup Form(false);
    vcl::Application::instance().setMainForm(&Form);
    Form.show();
    return App.exec();
}

} // namespace KAVBackupProgram
