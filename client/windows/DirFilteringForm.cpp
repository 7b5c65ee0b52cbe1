/*
 * Shows a modal dialog with two check boxes that mirror OnlyCams and OnlyProfiles of the global
 * Settings. The constructor loads the boxes, and only OK writes them back before closing with
 * mrOk. Cancel, Escape and closing leave Settings as it was.
 */
#include "DirFilteringForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KWFormUtils.h"

namespace {

const char* const HelpTopic = "HCI_DIRECTORYFILTERING";

} // namespace

TfrmDirFiltering::TfrmDirFiltering(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDirFiltering");
    setWindowTitle("Directory Filtering");

    auto* intro = new QLabel("Filtering will limit the users that are displayed in the directory.", this);
    intro->setWordWrap(true);
    chkOnlyCams = new QCheckBox("Only show users with video capability", this);
    chkOnlyCams->setObjectName("chkOnlyCams");
    chkOnlyProfiles = new QCheckBox("Only show users with profiles", this);
    chkOnlyProfiles->setObjectName("chkOnlyProfiles");
    btnOK = FormControls::Button(this, "btnOK", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    btnHelp = FormControls::HelpButton(this, "Open Help for this window", HelpTopic);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDirFiltering::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(chkOnlyCams);
    layout->addWidget(chkOnlyProfiles);
    layout->addLayout(buttons);

    // Settings may be null. The boxes then start unchecked, and OK changes nothing but the result
    // code.
    if (Settings) {
        chkOnlyCams->setChecked(Settings->OnlyCams);
        chkOnlyProfiles->setChecked(Settings->OnlyProfiles);
    }
    // The dialog is centred here and again on every show in showEvent, so its place follows the
    // size it has once laid out.
    KWFormUtils::CenterForm(this);
}

int TfrmDirFiltering::ShowModal() {
    // Any result other than mrOk is reported as mrCancel.
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmDirFiltering::btnOKClick() {
    if (Settings) {
        // This is the only place the dialog writes to Settings; the caller refreshes the directory
        // afterwards.
        Settings->OnlyCams = chkOnlyCams->isChecked();
        Settings->OnlyProfiles = chkOnlyProfiles->isChecked();
    }
    done(vcl::mrOk);
}

void TfrmDirFiltering::showEvent(QShowEvent* event) {
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}
