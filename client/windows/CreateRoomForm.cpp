/*
 * Builds a modal dialog that asks for a room name and a masked password. Create, by button or by
 * Return in either field, checks the typed name against ExistingRooms, which the caller fills
 * before ShowModal. The dialog closes with mrOk only when that name is not listed. Cancel, Escape
 * and the close box all end it with mrCancel, and the caller then reads the two fields.
 */
#include "CreateRoomForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogService.h"
#include "FormControls.h"
#include "KWFormUtils.h"

namespace {

const char* const HelpTopic = "HCI_CREATEROOM";

} // namespace

TfrmCreateRoom::TfrmCreateRoom(QWidget* parent) : QDialog(parent) {
    setObjectName("frmCreateRoom");
    setWindowTitle("Create Room");

    auto* heading = new QLabel("Create a Conference Room", this);
    txtRoomName = new QLineEdit(this);
    txtRoomName->setObjectName("txtRoomName");
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    auto* note = new QLabel("Leave Password blank for no password", this);
    btnCreate = FormControls::Button(this, "btnCreate", "&Create");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    btnHelp = FormControls::HelpButton(this, "Open Help for this window", HelpTopic);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmCreateRoom::btnCreateClick);
    // Ends with the same code that reject() gives, so every way out except Create reports
    // mrCancel.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    // Return in either field runs the same check as the Create button.
    for (QLineEdit* edit : {txtRoomName, txtPassword})
        connect(edit, &QLineEdit::returnPressed, this, &TfrmCreateRoom::btnCreateClick);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Room Name:", this), 0, 0);
    fields->addWidget(txtRoomName, 0, 1);
    fields->addWidget(new QLabel("Password:", this), 1, 0);
    fields->addWidget(txtPassword, 1, 1);
    fields->addWidget(note, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

int TfrmCreateRoom::ShowModal() {
    KWFormUtils::CenterForm(this);
    // Folds exec()'s result to two values: any code other than mrOk comes back as mrCancel.
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmCreateRoom::btnCreateClick() {
    // The name is taken untrimmed and compared by exact equality. "Lobby", "lobby" and "Lobby "
    // are three different names, and an empty name passes unless ExistingRooms holds an empty
    // string.
    const std::string name = txtRoomName->text().toStdString();
    if (std::find(ExistingRooms.begin(), ExistingRooms.end(), name) != ExistingRooms.end()) {
        // Returning without done() keeps the dialog open with the typed text, so the user can
        // change the name and try again.
        vcl::messageBox("Error", "Can't create room now because room name already exists.",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return;
    }
    done(vcl::mrOk);
}
