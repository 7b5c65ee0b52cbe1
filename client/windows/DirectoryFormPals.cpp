#include "DirectoryForm.h"

QWidget* TfrmDirectory::BuildPalPane() {
    auto* pane = new QWidget(this);
    pane->setObjectName("pnlPals");
    return pane;
}
void TfrmDirectory::PalUpdate(const std::string&, const std::string&, int) {}
void TfrmDirectory::PalRemoved(const std::string&) {}
void TfrmDirectory::PalListBegin() {}
void TfrmDirectory::PalListDone() {}
void TfrmDirectory::PalAuthRequired(const std::string&, const std::string&) {}
void TfrmDirectory::RemovePal(const std::string&) {}
void TfrmDirectory::SetRequiresPalAuth(bool) {}
