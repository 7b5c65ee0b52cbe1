#include "DirectoryForm.h"

#include <QVBoxLayout>

TfrmDirectory::TfrmDirectory(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmDirectory");
    setWindowTitle("Directory");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildCommandBar());
    layout->addWidget(BuildPalPane());
    layout->addWidget(BuildMiniProfilePane());
}

TfrmDirectory::~TfrmDirectory() = default;
