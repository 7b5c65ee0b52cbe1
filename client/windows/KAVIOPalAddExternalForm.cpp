/*
 * Asks for a contact on an external network, with a network choice, a screen name that must not be
 * empty and an optional nickname. Add stays disabled while the screen name is empty. Add and
 * Cancel end the modal loop with vcl::mrOk and vcl::mrCancel. Execute builds the dialog on the
 * stack, centres it and runs it. Only on OK does it fill its out-parameters, turning the list
 * position into a network number and using the screen name when no nickname was typed.
 */
#include "KAVIOPalAddExternalForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogService.h"
#include "FormControls.h"
#include "KWFormUtils.h"
#include "VclApplication.h"

TfrmKAVIOPalAddExternal::TfrmKAVIOPalAddExternal(QWidget* parent) : QDialog(parent) {
    setObjectName("frmKAVIOPalAddExternal");
    setWindowTitle("External IM Pal Add");

    // In the order of the engine's network numbers, from 1.
    cboSystem = new QComboBox(this);
    cboSystem->setObjectName("cboSystem");
    cboSystem->addItems({"ICQ", "AIM", "MSN", "Yahoo"});
    // Starting on the first entry means Execute reports network 1 if the user never changes the
    // choice.
    cboSystem->setCurrentIndex(0);
    txtScreenName = new QLineEdit(this);
    txtScreenName->setObjectName("txtScreenName");
    txtNickName = new QLineEdit(this);
    txtNickName->setObjectName("txtNickName");
    btnAdd = FormControls::Button(this, "btnAdd", "&Add");
    // Disabled at the start because the screen name starts empty and textChanged has not fired
    // yet.
    btnAdd->setEnabled(false);
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel", "Cancel this Window");
    // Only emptiness is checked, so a name made only of spaces still enables Add.
    connect(txtScreenName, &QLineEdit::textChanged, this,
            [this](const QString& name) { btnAdd->setEnabled(!name.isEmpty()); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("System:", this), 0, 0);
    fields->addWidget(cboSystem, 0, 1);
    fields->addWidget(new QLabel("Screen Name:", this), 1, 0);
    fields->addWidget(txtScreenName, 1, 1);
    fields->addWidget(new QLabel("Nickname:", this), 2, 0);
    fields->addWidget(txtNickName, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Add a pal from an External Instant Messenger ", this));
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

bool TfrmKAVIOPalAddExternal::Execute(int& Network, std::string& ScreenName, std::string& NickName) {
    TfrmKAVIOPalAddExternal dialog(vcl::Application::instance().mainForm());
    KWFormUtils::CenterForm(&dialog);
    // Any other result, including closing through the title bar, leaves all three out-parameters
    // untouched.
    if (dialog.exec() != vcl::mrOk)
        return false;
    // For example, the third entry (index 2) gives Network 3.
    Network = dialog.cboSystem->currentIndex() + 1;
    ScreenName = dialog.txtScreenName->text().toStdString();
    // Only an empty nickname is replaced; a nickname of spaces is kept as typed.
    NickName = dialog.txtNickName->text().isEmpty() ? ScreenName : dialog.txtNickName->text().toStdString();
    return true;
}
