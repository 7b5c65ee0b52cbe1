/*
 * Asks a modal four-way question. Each button ends the dialog with its answer in FChoice: Save,
 * Discard and Leave through Choose with mrOk, and Cancel with mrCancel. Execute builds the dialog
 * on its own stack over the main form, runs it and returns FChoice. Escape or the close box end it
 * without touching FChoice, which keeps its initial Cancel.
 */
#include "IssuesForm.h"

#include "DialogService.h"
#include "FormControls.h"
#include "VclApplication.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 360;
constexpr int ClientHeight = 240;

} // namespace

TfrmIssues::TfrmIssues(QWidget* parent) : QDialog(parent) {
    setObjectName("frmIssues");
    setWindowTitle("You have issues with your inbox");

    btnSaveThem = FormControls::Button(this, "btnSaveThem", "&Save Them");
    btnDiscardThem = FormControls::Button(this, "btnDiscardThem", "&Discard them");
    btnLeaveThem = FormControls::Button(this, "btnLeaveThem", "&Leave them for my next session");
    btnCancel = FormControls::Button(this, "btnCancel", "&Cancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("You have Quick Messages left in your inbox", this));
    layout->addWidget(new QLabel("What do you want to do with them?", this));
    layout->addStretch(1);
    for (QPushButton* b : {btnSaveThem, btnDiscardThem, btnLeaveThem, btnCancel})
        layout->addWidget(b);
    resize(ClientWidth, ClientHeight);

    connect(btnSaveThem, &QPushButton::clicked, this, [this] { Choose(Save); });
    connect(btnDiscardThem, &QPushButton::clicked, this, [this] { Choose(Discard); });
    connect(btnLeaveThem, &QPushButton::clicked, this, [this] { Choose(Leave); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FChoice = Cancel;
        done(vcl::mrCancel);
    });
    FormControls::FollowSkin(this, [this] { SkinChanged(); });
}

// The return value is the Choice number, from 0 (Cancel) to 3 (Discard).
uint8_t TfrmIssues::Execute() {
    // The question owns its window: it goes when Execute returns, and only then.
    TfrmIssues dialog(vcl::Application::instance().mainForm());
    dialog.exec();
    return dialog.FChoice;
}

void TfrmIssues::Choose(Choice Value) {
    FChoice = Value;
    done(vcl::mrOk);
}

// A skin change resets the window to its fixed client size.
void TfrmIssues::SkinChanged() {
    resize(ClientWidth, ClientHeight);
}
