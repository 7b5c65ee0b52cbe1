#include "DirectoryForm.h"

QWidget* TfrmDirectory::BuildMiniProfilePane() {
    auto* pane = new QWidget(this);
    pane->setObjectName("pnlMiniProfile");
    return pane;
}
void TfrmDirectory::ShowMiniProfile() {}
void TfrmDirectory::ClearMiniProfile() {}
void TfrmDirectory::ToggleMiniProfile() {}
