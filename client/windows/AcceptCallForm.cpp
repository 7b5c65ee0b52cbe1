/*
 * Builds the "Accept Call?" prompt and turns each way out into one of three TfrmKAV2Main call
 * codes. The buttons pass their code to the prompt base's Answer; the single-shot time-out is
 * wired to No, and a close sends CallReject through SendAnswer. Deliver stops the time-out and
 * hands the code, with CallID, to the current main window's AnswerCall. The time-out is armed in
 * the constructor, so it counts from construction.
 */
#include "AcceptCallForm.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "KAV2Settings.h"
#include "KAVMainForm.h"

namespace {

constexpr QSize ClientSize(389, 205);
constexpr int MsPerSecond = 1000;

// An empty text shows the "[unknown]" placeholder; the stored member keeps the empty string.
QString shownOrUnknown(const std::string& Text) {
    return Text.empty() ? QStringLiteral("[unknown]") : QString::fromStdString(Text);
}

// The edit belongs to parent through Qt's parent ownership and is freed with the form.
QLineEdit* readOnlyEdit(QWidget* parent, const char* Name, const QRect& Geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(Name);
    edit->setReadOnly(true);
    edit->setGeometry(Geometry);
    return edit;
}

} // namespace

TfrmAcceptCall::TfrmAcceptCall(QWidget* parent)
    : TKAVPromptForm("frmAcceptCall", "Accept Call?", ClientSize, QPoint(8, 8), QRect(180, 64, 201, 25),
                     "HCI_ACCEPTCALL", parent) {
    // The labels and edits sit at x 180 and up, leaving the left side to the mini profile the base
    // places at (8, 8).
    AddLabel("Name:", QRect(180, 8, 56, 21));
    editName = readOnlyEdit(this, "editName", QRect(240, 8, 141, 21));
    AddLabel("Location:", QRect(180, 36, 56, 21));
    editLocation = readOnlyEdit(this, "editLocation", QRect(240, 36, 141, 21));
    AddLabel("Would you like to accept this call?", QRect(180, 100, 201, 25), Qt::AlignHCenter);

    btnYes = AddButton("btnYes", "Yes", "Accept Call from User", QRect(8, 172, 70, 25));
    btnNo = AddButton("btnNo", "No", "Decline Call from User", QRect(84, 172, 70, 25));
    // "&&" shows a single "&" in a Qt button caption instead of marking a shortcut key.
    btnIgnore =
        AddButton("btnIgnore", "No && ignore for session",
                  "Decline Call and Ignore this User for the rest of this session", QRect(160, 172, 180, 25));
    connect(btnYes, &QPushButton::clicked, this, &TfrmAcceptCall::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &TfrmAcceptCall::btnNoClick);
    connect(btnIgnore, &QPushButton::clicked, this, &TfrmAcceptCall::btnIgnoreClick);

    timTimeOut = new QTimer(this);
    timTimeOut->setObjectName("timTimeOut");
    timTimeOut->setSingleShot(true);
    // With no settings object the default of 30 seconds is used; any configured value still passes
    // through TimeOutMs's range check.
    timTimeOut->setInterval(TimeOutMs(Settings ? Settings->CallTimeOut : DefaultTimeOutSeconds));
    // Running out of time answers exactly as the No button does.
    connect(timTimeOut, &QTimer::timeout, this, &TfrmAcceptCall::btnNoClick);
    timTimeOut->start();
}

int TfrmAcceptCall::TimeOutMs(int Seconds) {
    // 0 would turn every call away at once; large values overflow the product.
    if (Seconds < 1 || Seconds > MaxTimeOutSeconds)
        Seconds = DefaultTimeOutSeconds;
    // The largest accepted value, 3600, gives 3,600,000 ms, well inside int; 45 gives 45000, while
    // 0 or 4000 fall back to 30000.
    return Seconds * MsPerSecond;
}

void TfrmAcceptCall::SetCallerName(const std::string& Name) {
    CallerName = Name;
    editName->setText(shownOrUnknown(Name));
}

void TfrmAcceptCall::SetCallerLocation(const std::string& Location) {
    CallerLocation = Location;
    editLocation->setText(shownOrUnknown(Location));
}

void TfrmAcceptCall::btnYesClick() {
    Answer(TfrmKAV2Main::CallAccept);
}

void TfrmAcceptCall::btnNoClick() {
    Answer(TfrmKAV2Main::CallReject);
}

void TfrmAcceptCall::btnIgnoreClick() {
    Answer(TfrmKAV2Main::CallRejectIgnore);
}

void TfrmAcceptCall::Deliver(int Code) {
    // Stopping the timer first keeps a late time-out from sending a second No after this answer.
    timTimeOut->stop();
    // When there is no main window the answer goes nowhere, though the timer is still stopped.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->AnswerCall(CallID, Code);
}

void TfrmAcceptCall::closeEvent(QCloseEvent* e) {
    // A prompt closed without an answer must not leave the call waiting.
    SendAnswer(TfrmKAV2Main::CallReject);
    // The timer is stopped here as well, so a closed prompt never fires its time-out later,
    // whatever SendAnswer did.
    timTimeOut->stop();
    TKAVPromptForm::closeEvent(e);
}
