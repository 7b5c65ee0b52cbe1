// KAVBackup: backs the client's account files up and restores them, without the client.
#include "KAVBackupProgram.h"
#include "KWFiles.h"
#include "QtDialogService.h"
#include "ShareFolder.h"
#include "WindowHelpService.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication App(argc, argv);
    vcl::QtDialogService Dialogs;
    // Run can show a message box before any window exists, so the dialog and help services are set
    // first; both are cleared after Run returns, while Dialogs and Help, locals of main, still
    // exist.
    vcl::setDialogs(&Dialogs);
    vcl::HelpWindow::Hooks HelpHooks;
    HelpHooks.OpenWebAddress = [](const std::string& Address) { KWFiles::OpenDocument(Address); };
    vcl::WindowHelpService Help(ShareFolder::HelpFolder(), HelpHooks);
    vcl::setHelp(&Help);
    int Status = KAVBackupProgram::Run(App);
    vcl::setHelp(nullptr);
    vcl::setDialogs(nullptr);
    return Status;
}
