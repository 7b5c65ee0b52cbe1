#include "AdminMsgForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAdminMsg::TfrmAdminMsg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAdminMsg");
    setWindowTitle("Administrative Message");
    setAttribute(Qt::WA_DeleteOnClose);
    memMessage = new QPlainTextEdit(this);
    memMessage->setObjectName("memMessage");
    memMessage->setReadOnly(true);
    memMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memMessage);
    layout->addWidget(ok, 0, Qt::AlignRight);
}
