#include "UserDetailsForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "FormControls.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "VclApplication.h"
#include "kavioUserMan.h"

namespace {

constexpr int NewMessage = -1;
const char* const Caption = "User Details - ";

std::string UserIP(const std::string& Uid) {
    return ConMan && ConMan->UserMan ? ConMan->UserMan->GetUserIP(Uid) : std::string();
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

    // The window sees its keys before its controls do.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);

    memoNotice->setPlainText(QString::fromStdString(KAVIOglobal::GetPrivacyText()));
    PlaceWindow();
}

TfrmUserDetails::~TfrmUserDetails() {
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
    if (Reuse)
        details = static_cast<TfrmUserDetails*>(KAVIOWinMan::FindForm("TfrmUserDetails"));
    if (!details)
        details = KAVIOWinMan::CreateForm<TfrmUserDetails>();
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
    KAVIOWinMan::ComposeMessage(FName, FLocation, FUid, NewMessage, "", "");
}

void TfrmUserDetails::btnProfileClick() {
    KAVIOWinMan::ShowProfile(FUid);
}

void TfrmUserDetails::ShowUserIP() {
    txtID->setText(QString::fromStdString(FUid + " IP: " + UserIP(FUid)));
}

bool TfrmUserDetails::PreviewKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        close();
        return true;
    }
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    if (key == Qt::Key_I) {
        ShowUserIP();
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
    if (!FCentred) {
        FCentred = true;
        PlaceWindow();
    }
    QWidget::showEvent(event);
}
