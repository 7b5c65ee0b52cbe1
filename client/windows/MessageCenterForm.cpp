// The message center: the window, its lists and commands.
#include "MessageCenterForm.h"

#include <QCloseEvent>

TfrmMessageCenter::TfrmMessageCenter(QWidget* parent) : QWidget(parent) {
    setObjectName("frmMessageCenter");
    CreateViewer(this);
}

TfrmMessageCenter::~TfrmMessageCenter() = default;

void TfrmMessageCenter::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
}
void TfrmMessageCenter::keyPressEvent(QKeyEvent* e) {
    QWidget::keyPressEvent(e);
}
void TfrmMessageCenter::keyReleaseEvent(QKeyEvent* e) {
    QWidget::keyReleaseEvent(e);
}
void TfrmMessageCenter::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
}
bool TfrmMessageCenter::event(QEvent* e) {
    return QWidget::event(e);
}
