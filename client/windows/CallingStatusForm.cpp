/*
 * Builds the calling-status window and drives one call attempt at a time. StartCall stores the
 * callee and contact details. PlaceCall, which Redial runs again, asks the call manager to call
 * with those details, resets ChannelID to -1 and restarts the waiting bar. SetStatus turns each
 * status text into label texts: the progress texts and the first password refusal keep the window
 * waiting, and every other text ends in FinalState, which stops the bar and enables Redial and
 * Leave Message. Cancel, Close and Escape ask the call manager to destroy ChannelID's channel
 * before the window closes and deletes itself.
 */
#include "CallingStatusForm.h"

#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOWinMan.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "kavioCallMan.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// With a step every 50 ms, the bar takes about five seconds to sweep from 0 to 100 and as long to
// come back.
constexpr int WaitingMax = 100;
constexpr int WaitingStepMs = 50;
const char* const HelpTopic = "HCI_CALLINGSTATUS";
const char* const PlacingCall = "Placing call...";
const char* const AskForMessage = "Would you like to leave them a message?";

} // namespace

// A dialog that stays on top; with CustomizeWindowHint, only the title hint is asked for, so the
// title bar gets no close or other system buttons.
TfrmCallingStatus::TfrmCallingStatus(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmCallingStatus");
    // The window deletes itself when closed, so the destructor, which saves its position, runs at
    // every close; holders must not keep a plain pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Calling Status");

    // Plain text, since the labels later show the callee's name and the call engine's texts as
    // they came.
    lblAction = new QLabel(PlacingCall, this);
    lblAction->setObjectName("lblAction");
    lblAction->setTextFormat(Qt::PlainText);
    lblStatus = new QLabel(PlacingCall, this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    // The slider serves only as an activity bar: it takes no focus and mouse events pass through
    // it, so the user cannot move it; it stays hidden until StartWaiting.
    tbWaiting = new QSlider(Qt::Horizontal, this);
    tbWaiting->setObjectName("tbWaiting");
    tbWaiting->setRange(0, WaitingMax);
    tbWaiting->setFocusPolicy(Qt::NoFocus);
    tbWaiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    tbWaiting->hide();
    btnRedial = FormControls::Button(this, "btnRedial", "Redial", "Call the User Again");
    // Redial and Leave Message stay off until FinalState.
    btnRedial->setEnabled(false);
    btnQM = FormControls::Button(this, "btnQM", "Leave Message", "Leave this User a Quick Message");
    btnQM->setEnabled(false);
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel", "Close this Window");
    btnHelp = FormControls::HelpButton(this, "Open Help for this Window", HelpTopic);
    FormControls::HelpKey(this, HelpTopic);
    timerWaiting = new QTimer(this);
    timerWaiting->setObjectName("timerWaiting");
    timerWaiting->setInterval(WaitingStepMs);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRedial);
    buttons->addWidget(btnQM);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblAction);
    layout->addWidget(lblStatus);
    layout->addWidget(tbWaiting);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(370, 121);

    connect(btnRedial, &QPushButton::clicked, this, &TfrmCallingStatus::btnRedialClick);
    connect(btnQM, &QPushButton::clicked, this, &TfrmCallingStatus::btnQMClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCallingStatus::btnCancelClick);
    connect(timerWaiting, &QTimer::timeout, this, &TfrmCallingStatus::timerWaitingTimer);
    FormControls::FollowSkin(this, [this] { SkinChanged(); });
}

TfrmCallingStatus::~TfrmCallingStatus() {
    KWFormUtils::SaveFormPosition(this);
}

void TfrmCallingStatus::StartCall(const std::string& CalleeName, const std::string& CalleeLocation,
                                  const std::string& CalleeUID, const std::string& HostAddress,
                                  const std::string& Password) {
    Name = CalleeName;
    Location = CalleeLocation;
    UID = CalleeUID;
    Host = HostAddress;
    ContactPassword = Password;
    PlaceCall();
}

void TfrmCallingStatus::PlaceCall() {
    btnQM->setEnabled(false);
    StartWaiting();
    lblAction->setText("Placing a call to: " + QString::fromStdString(Name));
    lblStatus->setText("Connecting...");
    // Stays -1 until a channel id is known, so a Cancel before then passes -1 to DestroyChannel.
    ChannelID = -1;
    // With Settings null both flags are false, so audio and video are both asked for.
    if (CallMan)
        CallMan->Call(Host, UID, ContactPassword, Settings && Settings->AudioDisable,
                      Settings && Settings->NoVideo);
}

// Each attempt starts the bar at 0 moving up.
void TfrmCallingStatus::StartWaiting() {
    WaitingPosition = 0;
    tbWaiting->setValue(0);
    WaitingDown = false;
    timerWaiting->start();
    tbWaiting->show();
}

void TfrmCallingStatus::FinalState() {
    btnRedial->setEnabled(true);
    btnQM->setEnabled(true);
    timerWaiting->stop();
    tbWaiting->hide();
    // Cancel's button is relabelled Close, but it still runs btnCancelClick.
    btnCancel->setText("Close");
}

// The order of the tests matters: a second "incorrect password" no longer matches its branch once
// PasswordNoteShown is set, so it falls to the last branch as a final status.
void TfrmCallingStatus::SetStatus(const std::string& Text) {
    if (Text == "busy") {
        lblAction->setText("The user is currently busy.");
        lblStatus->setText(AskForMessage);
        FinalState();
    } else if (Text == "private chat busy") {
        lblAction->setText("The user is currently busy in another chat.");
        lblStatus->setText(AskForMessage);
        FinalState();
    } else if (Text == "incorrect password" && !PasswordNoteShown) {
        // The first refusal only explains itself: a password prompt opens beside this window.
        lblStatus->setText("This user requires a password to contact them.");
        PasswordNoteShown = true;
    } else if (Text == "Connecting..." || Text == "Ringing...") {
        // Progress texts only replace the status line; the bar keeps running and the buttons stay
        // as they are.
        lblStatus->setText(QString::fromStdString(Text));
    } else {
        // Any other text, unknown ones included, is shown as it came and ends the attempt.
        lblStatus->setText(QString::fromStdString(Text));
        FinalState();
    }
}

// Bounces between 0 and WaitingMax. Going up, the step that passes 100 is clamped back to 100 and
// turns the direction, so 100 is shown for two ticks; 0 is shown twice at the bottom the same way.
void TfrmCallingStatus::timerWaitingTimer() {
    if (!WaitingDown) {
        if (++WaitingPosition > WaitingMax) {
            WaitingPosition = WaitingMax;
            WaitingDown = true;
        }
    } else if (--WaitingPosition < 0) {
        WaitingPosition = 0;
        WaitingDown = false;
    }
    tbWaiting->setValue(WaitingPosition);
}

void TfrmCallingStatus::btnRedialClick() {
    PlaceCall();
}

void TfrmCallingStatus::btnQMClick() {
    // The composer gets the callee's name, location and UID; this window then closes and is
    // deleted.
    KAVIOWinMan::ComposeMessage(Name, Location, UID, -1, "", "", this);
    close();
}

void TfrmCallingStatus::btnCancelClick() {
    // ChannelID can still be -1 here when no channel id has come in.
    if (CallMan)
        CallMan->DestroyChannel(ChannelID);
    close();
}

void TfrmCallingStatus::SkinChanged() {
    FormControls::FitBeyond(this, btnHelp);
}

void TfrmCallingStatus::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first show positions the window: it takes a saved position when one is restored,
    // and is otherwise centred on the monitor of the directory or main window. Later shows leave
    // the window where it was.
    if (ShownOnce)
        return;
    ShownOnce = true;
    if (KWFormUtils::RestoreFormPosition(this, true, true))
        return;
    KWFormUtils::CenterFormOnMonitorOf(this, KAVIOWinMan::DirectoryOrMainForm());
}

void TfrmCallingStatus::keyPressEvent(QKeyEvent* e) {
    // Escape behaves as Cancel, so it destroys the channel too.
    if (e->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmCallingStatus::keyReleaseEvent(QKeyEvent* e) {
    // Every key release is offered to the main window's panic-key handling before the normal
    // processing.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->HandlePanicKey(e->key(), e->modifiers());
    QWidget::keyReleaseEvent(e);
}
