#include "KAVBackupProgram.h"

#include "AccountLock.h"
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
    // A restore into the client's folder (or where a client not started yet makes it) cut off
    // by a crash is finished (or undone) first, unless the account is held: whoever holds it
    // finishes such a restore itself. One that cannot be finished leaves that account mixed:
    // the program ends, as the client does, rather than back it up or restore over it.
    if (std::string Folder = ClientFolderRegistry::ProposedClientFolder(); !Folder.empty()) {
        if (AccountLock Account = AccountLock::Take(Folder); Account.Held())
            if (std::string Message = RestoreCommit::FinishBeforeUse(Folder); !Message.empty()) {
                // Told with the account let go: a start meanwhile is not told a backup runs.
                Account.Release();
                vcl::messageBox(RestoreCommit::NotFinishedCaption, Message, vcl::MsgIcon::Error, vcl::mbOK);
                return 1;
            }
    }

    TfrmKAVBackup Form(false);
    vcl::Application::instance().setMainForm(&Form);
    Form.show();
    return App.exec();
}

} // namespace KAVBackupProgram
