// KAVBackup: backs the client's account files up and restores them, without the client.
#include "KAVBackupProgram.h"
#include "QtDialogService.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication App(argc, argv);
    vcl::QtDialogService Dialogs;
    vcl::setDialogs(&Dialogs);
    int Status = KAVBackupProgram::Run(App);
    vcl::setDialogs(nullptr);
    return Status;
}
