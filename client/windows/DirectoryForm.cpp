#include "DirectoryForm.h"

TfrmDirectory::TfrmDirectory(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmDirectory");
    setWindowTitle("Directory");
}
