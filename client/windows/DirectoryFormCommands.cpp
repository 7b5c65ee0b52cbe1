#include "DirectoryForm.h"

QWidget* TfrmDirectory::BuildCommandBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlToolBar");
    return bar;
}
void TfrmDirectory::ExternalIMStatus(int, int) {}
void TfrmDirectory::RefreshExternalIM() {}
void TfrmDirectory::SetInvisible(bool) {}
void TfrmDirectory::ShowDoNotDisturb(bool) {}
void TfrmDirectory::SetMessageBlink(bool) {}
void TfrmDirectory::MenuCommand(int) {}
