/*
 * A read-only viewer for an administrative message that frees itself when closed. Its position is
 * saved from the destructor and restored on the first show, or the window is centred when there is
 * nothing to restore. Enter, Return and Escape close it, and key releases also reach the main
 * window's panic-key handling.
 */
#include "AdminMsgForm.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KAVMainForm.h"
#include "KWFormUtils.h"

TfrmAdminMsg::TfrmAdminMsg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAdminMsg");
    setWindowTitle("Administrative Message");
    setAttribute(Qt::WA_DeleteOnClose);
    memMessage = new QPlainTextEdit(this);
    memMessage->setObjectName("memMessage");
    memMessage->setReadOnly(true);
    // The scroll bar is always shown, so the layout does not shift when a long message arrives.
    memMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memMessage);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
}

TfrmAdminMsg::~TfrmAdminMsg() {
    // Because WA_DeleteOnClose destroys the window on close, saving here stores the position on
    // every close.
    KWFormUtils::SaveFormPosition(this);
}

void TfrmAdminMsg::showEvent(QShowEvent* event) {
    // Only the first show places the window; showing it again keeps wherever the user moved it.
    if (!FShown) {
        FShown = true;
        // If no saved position can be restored, the window is centred.
        if (!KWFormUtils::RestoreFormPosition(this, true, true))
            KWFormUtils::CenterForm(this);
    }
    QDialog::showEvent(event);
}

void TfrmAdminMsg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape both close; the window frees itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmAdminMsg::keyReleaseEvent(QKeyEvent* event) {
    // The panic keys work in every window of the program.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->HandlePanicKey(event->key(), event->modifiers());
    // The event is still passed on to QDialog after the panic-key check.
    QDialog::keyReleaseEvent(event);
}
