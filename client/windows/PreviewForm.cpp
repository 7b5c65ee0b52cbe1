#include "PreviewForm.h"

TfrmPreview::TfrmPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmPreview");
    resize(162, 136);
}

void TfrmPreview::SetTitle(const std::string& Title) {
    setWindowTitle(QString::fromStdString(Title));
}
