/*
 * Provides one modeless, always-on-top window for calling a computer directly by IP address or
 * host name, with an optional password. ShowDirectConnect creates the window only when theWindow
 * is null. theWindow is a QPointer, so it goes null after the window deletes itself on close, and
 * the next call builds a fresh one. Connect hands the address to the call manager and swaps which
 * of Connect and Stop is enabled. SetStatus shows the status text it is given, closes the window
 * on success and re-enables Connect on ringing. The window's position is saved when it is
 * destroyed and restored on its first show.
 */
#include "DirectConnectForm.h"

#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOWinMan.h"
#include "KWFormUtils.h"
#include "kavioCallMan.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int PictureSide = 48;
const char* const HelpTopic = "HCI_DIRECTCONNECT";
// Connect puts this address into an empty IP/Hostname field before calling.
const char* const LocalHost = "127.0.0.1";

// The one window of the unit.
QPointer<TfrmDirectConnect> theWindow;

// Creates a line edit with an object name; it is used for all three fields.
QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TfrmDirectConnect::TfrmDirectConnect(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmDirectConnect");
    // Closing deletes the window. That runs the destructor, which saves its position, and leaves
    // theWindow null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Direct Connect");

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(PictureSide, PictureSide));
    txtIPHostname = edit(this, "txtIPHostname");
    txtPassword = edit(this, "txtPassword");
    // A connect password is a secret: typed masked like every other password.
    txtPassword->setEchoMode(QLineEdit::Password);
    editStatus = edit(this, "editStatus");
    editStatus->setReadOnly(true);
    btnConnect = FormControls::Button(this, "btnConnect", "Connect", "Connect to Remote Computer");
    btnStop = FormControls::Button(this, "btnStop", "Stop", "Stop Connection Attempt");
    btnStop->setEnabled(false);
    btnClose = FormControls::Button(this, "btnClose", "Close", "Close this window");
    btnHelp = FormControls::HelpButton(this, "Open Help for this window", HelpTopic);
    FormControls::HelpKey(this, HelpTopic);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("IP/Hostname:", this), 0, 0);
    fields->addWidget(txtIPHostname, 0, 1, 1, 2);
    fields->addWidget(new QLabel("Connect Password:", this), 1, 0);
    fields->addWidget(txtPassword, 1, 1);
    fields->addWidget(new QLabel("(if needed)", this), 1, 2);
    fields->addWidget(new QLabel("Status:", this), 2, 0);
    fields->addWidget(editStatus, 2, 1, 1, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // This is only the starting size; a position restored on the first show may replace it.
    resize(374, 229);

    connect(btnConnect, &QPushButton::clicked, this, &TfrmDirectConnect::Connect);
    connect(btnStop, &QPushButton::clicked, this, &TfrmDirectConnect::btnStopClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    FormControls::FollowSkin(this, [this] { SkinChanged(); });
}

TfrmDirectConnect::~TfrmDirectConnect() {
    KWFormUtils::SaveFormPosition(this);
}

void TfrmDirectConnect::SetStatus(const std::string& Text) {
    editStatus->setText(QString::fromStdString(Text));
    // Status strings are compared exactly. "Connection successful." closes the window, which then
    // deletes itself, so callers must not keep the pointer DirectConnect() returned.
    if (Text == "Connection successful.") {
        close();
    } else if (Text == "Ringing...") {
        btnConnect->setEnabled(true);
        btnStop->setEnabled(false);
    }
}

void TfrmDirectConnect::Connect() {
    btnConnect->setEnabled(false);
    // Only a truly empty field is filled: a field holding spaces is passed to the call as it
    // stands.
    if (txtIPHostname->text().isEmpty())
        txtIPHostname->setText(LocalHost);
    // When Settings is null, both flags evaluate to false, so audio and video are not disabled for
    // the call.
    if (CallMan)
        CallMan->DirectCall(txtIPHostname->text().toStdString(), txtPassword->text().toStdString(),
                            Settings && Settings->AudioDisable, Settings && Settings->NoVideo);
    btnStop->setEnabled(true);
}

void TfrmDirectConnect::btnStopClick() {
    // Clears the status, asks the call manager to hang up through HangupAllCalls, and returns the
    // buttons to their idle state.
    editStatus->clear();
    if (CallMan)
        CallMan->HangupAllCalls();
    btnStop->setEnabled(false);
    btnConnect->setEnabled(true);
}

void TfrmDirectConnect::SkinChanged() {
    FormControls::FitBeyond(this, btnHelp);
}

void TfrmDirectConnect::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The status is cleared on every show, but the position is handled only on the first. If no
    // saved position can be restored, the window is centred on the monitor of the directory or
    // main form.
    editStatus->clear();
    if (ShownOnce)
        return;
    ShownOnce = true;
    if (!KWFormUtils::RestoreFormPosition(this, true, true))
        KWFormUtils::CenterFormOnMonitorOf(this, KAVIOWinMan::DirectoryOrMainForm());
}

void TfrmDirectConnect::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // Return and Enter that reach the window start a connection, just as the Connect button does.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Connect();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

namespace DirectConnectForm {

void ShowDirectConnect() {
    // An existing window is reused with its status cleared; in both cases it is shown and raised
    // above other windows.
    if (!theWindow)
        theWindow = KAVIOWinMan::CreateForm<TfrmDirectConnect>();
    else
        theWindow->editStatus->clear();
    theWindow->show();
    theWindow->raise();
}

TfrmDirectConnect* DirectConnect() {
    // Returns null when no window is open.
    return theWindow;
}

} // namespace DirectConnectForm
