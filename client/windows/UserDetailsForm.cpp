#include "UserDetailsForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "FormControls.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "VclApplication.h"
#include "kavioUserMan.h"

namespace {

constexpr int EchoIntervalMs = 1000;
constexpr int EchoRequestsPerTest = 4;
constexpr int NewMessage = -1;
// What one echo request carries.
const std::string EchoData = "123456789a";
// Received data is shown no longer than this.
constexpr std::size_t ShownDataBytes = 64;
// Title prefix; Fill appends the nickname, so a nickname X gives User Details - X.
const char* const Caption = "User Details - ";

std::string UserIP(const std::string& Uid) {
    // Empty when the connection manager or its user manager is missing, so the IP line then ends
    // right after IP: .
    return ConMan && ConMan->UserMan ? ConMan->UserMan->GetUserIP(Uid) : std::string();
}

// Peer bytes as one line of text: control characters become dots.
std::string Printable(std::string Data) {
    // For example the bytes 0x01, 'A', 0x7f become .A.; bytes 0x80 and above pass unchanged.
    for (char& c : Data)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '.';
    return Data;
}

} // namespace

TfrmUserDetails::TfrmUserDetails(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmUserDetails");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);

    txtNickName = FormControls::Edit(this, "txtNickName", true);
    txtLocation = FormControls::Edit(this, "txtLocation", true);
    txtComment = FormControls::Edit(this, "txtComment", true);
    txtID = FormControls::Edit(this, "txtID", true);
    memoNotice = new QPlainTextEdit(this);
    memoNotice->setObjectName("memoNotice");
    memoNotice->setReadOnly(true);
    btnOK = FormControls::Button(this, "btnOK", "OK");
    btnQuickMessage = FormControls::Button(this, "btnQuickMessage", "Send &Quick Message");
    btnProfile = FormControls::Button(this, "btnProfile", "View &Profile");
    connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
    connect(btnQuickMessage, &QPushButton::clicked, this, &TfrmUserDetails::btnQuickMessageClick);
    connect(btnProfile, &QPushButton::clicked, this, &TfrmUserDetails::btnProfileClick);

    QGridLayout* fields = FormControls::LabelledRows(this, {{"Nickname:", txtNickName},
                                                            {"Location:", txtLocation},
                                                            {"Comment:", txtComment},
                                                            {"User ID:", txtID}});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnQuickMessage);
    buttons->addWidget(btnProfile);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(memoNotice, 1);
    layout->addLayout(buttons);

    ICMPPort1 = std::make_unique<ping::ICMPPort>();
    ICMPPort1->OnDataIn = [this](uint8_t Type, uint8_t SubType, const std::string& Data, bool ChecksumOk) {
        ICMPPort1DataIn(Type, SubType, Data, ChecksumOk);
    };
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(EchoIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TfrmUserDetails::Timer1Timer);
    // Runs from construction, but ticks send nothing until StartEchoTest activates the port.
    Timer1->start();

    // The window sees its keys before its controls do.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);

    memoNotice->setPlainText(QString::fromStdString(KAVIOglobal::GetPrivacyText()));
    PlaceWindow();
}

TfrmUserDetails::~TfrmUserDetails() {
    Timer1->stop();
    ICMPPort1->SetActive(false);
    KWFormUtils::SaveFormPosition(this);
}

void TfrmUserDetails::PlaceWindow() {
    if (!KWFormUtils::RestoreFormPosition(this, true, true))
        KWFormUtils::CenterForm(this);
}

TfrmUserDetails* TfrmUserDetails::ShowDetails(const std::string& Name, const std::string& Location,
                                              const std::string& Comment, const std::string& UID,
                                              bool Reuse) {
    TfrmUserDetails* details = nullptr;
    // FindForm looks up by class name, and the result is cast to this class.
    if (Reuse)
        details = static_cast<TfrmUserDetails*>(KAVIOWinMan::FindForm("TfrmUserDetails"));
    if (!details)
        details = KAVIOWinMan::CreateForm<TfrmUserDetails>();
    // Fill overwrites whatever a reused window showed; the notice memo and any running echo test
    // are left as they are.
    details->Fill(Name, Location, Comment, UID);
    details->show();
    details->raise();
    details->activateWindow();
    return details;
}

void TfrmUserDetails::Fill(const std::string& Name, const std::string& Location, const std::string& Comment,
                           const std::string& UID) {
    FName = Name;
    FLocation = Location;
    FComment = Comment;
    FUid = UID;
    txtNickName->setText(QString::fromStdString(Name));
    txtLocation->setText(QString::fromStdString(Location));
    txtComment->setText(QString::fromStdString(Comment));
    txtID->setText(QString::fromStdString(UID));
    setWindowTitle(Caption + QString::fromStdString(Name));
}

void TfrmUserDetails::btnQuickMessageClick() {
    KAVIOWinMan::ComposeMessage(FName, FLocation, FUid, NewMessage, "", "", this);
}

void TfrmUserDetails::btnProfileClick() {
    KAVIOWinMan::ShowProfile(FUid);
}

void TfrmUserDetails::ShowUserIP() {
    // Replaces the user ID field; for uid u7 with no user manager it reads u7 IP: .
    txtID->setText(QString::fromStdString(FUid + " IP: " + UserIP(FUid)));
}

void TfrmUserDetails::AddLine(const std::string& Line) {
    memoNotice->appendPlainText(QString::fromStdString(Line));
}

void TfrmUserDetails::EchoFailed(ping::IcmpError Error) {
    // Deactivating makes later timer ticks return early, so a failed run sends nothing more.
    ICMPPort1->SetActive(false);
    AddLine("Ping failed: " + ping::Describe(Error));
}

void TfrmUserDetails::StartEchoTest() {
    // Clears the privacy notice too; the memo then holds only this test's lines.
    memoNotice->clear();
    FPingCount = 0;
    const std::string address = UserIP(FUid);
    AddLine("Pinging " + address + " .......");
    // Count and timer both restart, so a second Ctrl+Shift+0 gives a fresh run of four requests.
    Timer1->start();
    ICMPPort1->SetActive(false);
    ICMPPort1->RemoteHost = address;
    // Only a numeric address is pinged; a name or nothing fails here, once.
    if (const ping::IcmpError error = ICMPPort1->SetActive(true); error != ping::IcmpError::None)
        EchoFailed(error);
}

void TfrmUserDetails::Timer1Timer() {
    ICMPPort1->MessageType = static_cast<uint8_t>(ping::IcmpType::EchoRequest);
    ICMPPort1->MessageSubType = 0;
    if (!ICMPPort1->Active())
        return;
    // The count rises before sending: ticks one to three keep the timer going, and the fourth
    // tick, where the count reaches 4, stops it but still sends.
    if (++FPingCount >= EchoRequestsPerTest)
        Timer1->stop();
    if (const ping::IcmpError error = ICMPPort1->Send(EchoData); error != ping::IcmpError::None) {
        EchoFailed(error);
        return;
    }
    AddLine("Sending " + std::to_string(EchoData.size()) + " bytes to " + ICMPPort1->RemoteHost + "...");
}

void TfrmUserDetails::ICMPPort1DataIn(uint8_t Type, uint8_t SubType, const std::string& Data,
                                      bool ChecksumOk) {
    // The count shows the full size while only the first 64 bytes are printed; a 100-byte reply
    // shows 100 bytes received and 64 characters in brackets.
    AddLine(std::to_string(Data.size()) + " bytes received (" + Printable(Data.substr(0, ShownDataBytes)) +
            ")");
    AddLine("Type: " + std::to_string(Type) + " Subtype: " + std::to_string(SubType) +
            " Chksm:" + (ChecksumOk ? "Ok" : "Wrong"));
    AddLine("");
}

bool TfrmUserDetails::PreviewKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        close();
        // True swallows the key, so Enter in an edit or on a button never reaches that control.
        return true;
    }
    // Every remaining shortcut needs exactly Ctrl and Shift; Ctrl+Alt+Shift+I, say, falls through.
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    if (key == Qt::Key_I) {
        ShowUserIP();
        return true;
    }
    // Shift turns the 0 key into ")" on most layouts.
    if (key == Qt::Key_0 || key == Qt::Key_ParenRight) {
        StartEchoTest();
        return true;
    }
    return false;
}

bool TfrmUserDetails::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmUserDetails::showEvent(QShowEvent* event) {
    // Placed once more on the first show only; later shows leave the window where it is.
    if (!FCentred) {
        FCentred = true;
        PlaceWindow();
    }
    QWidget::showEvent(event);
}
