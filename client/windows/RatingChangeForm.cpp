/*
 * Builds the dialog that confirms the switch to the clean (family) area: three edits for nickname,
 * location and comment, a tick box beside each, one more for attire, and OK and Cancel. showEvent
 * fills the edits from Settings at each showing and sets every box, ticked only for the
 * administrator, with OK enabled to match. Each box click enables OK only while all four are
 * ticked. btnOKClick writes the edits back to Settings, saves them and closes with mrOk, which is
 * what Execute checks.
 */
#include "RatingChangeForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KWFormUtils.h"
#include "UserId.h"
#include "VclApplication.h"
#include "kavioUserMan.h"

namespace {

// Each field takes at most this many characters, through setMaxLength in edit.
constexpr int MaxFieldLength = 255;

QLineEdit* edit(QWidget* parent, const char* name) {
    QLineEdit* e = FormControls::Edit(parent, name);
    e->setMaxLength(MaxFieldLength);
    return e;
}

QCheckBox* box(QWidget* parent, const char* name, const char* text) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel* wrapped(QWidget* parent, const char* text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmRatingChange::TfrmRatingChange(QWidget* parent) : QDialog(parent) {
    setObjectName("frmRatingChange");
    setWindowTitle("Confirm Rating Change");

    txtNickName = edit(this, "txtNickName");
    txtLocation = edit(this, "txtLocation");
    txtComment = edit(this, "txtComment");
    Checkbox1 = box(this, "Checkbox1", "It's OK");
    CheckBox2 = box(this, "CheckBox2", "It's OK");
    CheckBox3 = box(this, "CheckBox3", "It's OK");
    CheckBox4 = box(this, "CheckBox4", "");
    btnOK = FormControls::Button(this, "btnOK", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel", "Cancel Switch");
    // boxes() lists all four boxes, so this click handler and showEvent cover the attire box too.
    for (QCheckBox* b : boxes())
        connect(b, &QCheckBox::clicked, this, &TfrmRatingChange::CheckBoxClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmRatingChange::btnOKClick);
    // Cancel ends with mrCancel and leaves Settings as they were.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });

    auto* fields = new QGridLayout;
    const std::tuple<const char*, QLineEdit*, QCheckBox*> rows[] = {{"Nickname:", txtNickName, Checkbox1},
                                                                    {"Location:", txtLocation, CheckBox2},
                                                                    {"Comment:", txtComment, CheckBox3}};
    int row = 0;
    // Row r of the grid holds the label, the edit and its box in columns 0, 1 and 2.
    for (const auto& [label, field, check] : rows) {
        fields->addWidget(new QLabel(label, this), row, 0);
        fields->addWidget(field, row, 1);
        fields->addWidget(check, row++, 2);
    }
    auto* dressed = new QHBoxLayout;
    dressed->addWidget(CheckBox4);
    // A stretch of 1 gives the wrapped text all the width left beside CheckBox4.
    dressed->addWidget(
        wrapped(this, "Check this box if you are fully dressed in appropriate attire for a family area."), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Warning!", this));
    layout->addWidget(wrapped(this, "You are about to enter the No Sex Clean Chat (Family) area."));
    layout->addWidget(wrapped(this,
                              "Please ensure that you comply with the Terms of Service by Confirming that "
                              "your profile is of a family nature by editing it if needed. Violators will "
                              "be banned without warning. No SEXUAL Content!"));
    layout->addLayout(fields);
    layout->addLayout(dressed);
    layout->addLayout(buttons);
}

bool TfrmRatingChange::Execute() {
    // A new dialog is made over the main form for each call and lives only until exec returns.
    TfrmRatingChange dialog(vcl::Application::instance().mainForm());
    return dialog.exec() == vcl::mrOk;
}

void TfrmRatingChange::showEvent(QShowEvent* event) {
    // Without Settings the edits keep whatever they held, empty at the first showing.
    if (Settings) {
        txtNickName->setText(QString::fromStdString(Settings->NickName));
        txtLocation->setText(QString::fromStdString(Settings->Location));
        txtComment->setText(QString::fromStdString(Settings->Comment));
    }
    // The administrator has nothing to confirm.
    const bool administrator = ConMan && ConMan->UserMan && ConMan->UserMan->GetMyUid() == AdministratorUid;
    // Every box is set at each showing, so a user who is not the administrator starts with all
    // four unticked and OK disabled, whatever was ticked before.
    for (QCheckBox* b : boxes())
        b->setChecked(administrator);
    btnOK->setEnabled(administrator);
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}

void TfrmRatingChange::CheckBoxClick() {
    const auto b = boxes();
    // For example, with the three field boxes ticked and the attire box not, all_of is false and
    // OK stays disabled.
    btnOK->setEnabled(std::all_of(b.begin(), b.end(), [](QCheckBox* c) { return c->isChecked(); }));
}

void TfrmRatingChange::btnOKClick() {
    // Without Settings nothing is written, yet the dialog still ends with mrOk.
    if (Settings) {
        Settings->NickName = txtNickName->text().toStdString();
        Settings->Location = txtLocation->text().toStdString();
        Settings->Comment = txtComment->text().toStdString();
        Settings->Save();
    }
    done(vcl::mrOk);
}
