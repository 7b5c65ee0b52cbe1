/*
 * Builds the "Accept Audio/Video Message?" prompt and maps its four buttons to TfrmKAV2Main zap
 * codes. Both declining buttons and a close pass their code through Declining, which replaces it
 * with ZapAlwaysAccept when SenderUID equals AdministratorUid. Deliver sends the final code, with
 * MessageID, to the current main window's AnswerZap. Unlike the call prompt, it has no time-out.
 */
#include "AcceptZapForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "KAVMainForm.h"
#include "UserId.h"

namespace {

constexpr QSize ClientSize(399, 227);
constexpr int IconSide = 32;

} // namespace

TfrmAcceptZap::TfrmAcceptZap(QWidget* parent)
    : TKAVPromptForm("frmAcceptZap", "Accept Audio/Video Message?", ClientSize, QPoint(8, 70),
                     QRect(180, 192, 180, 25), "HCI_ACCEPTZAP", parent) {
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(8, 8, IconSide, IconSide);
    // The platform style's standard question icon, drawn at 32 pixels.
    Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(IconSide));
    // "%1" is a placeholder that SetSender fills in later.
    lblPrompt = AddLabel("%1 wants to send you a direct Audio/Video Message.", QRect(48, 8, 343, 36));
    lblPrompt->setObjectName("lblPrompt");
    lblPrompt->setWordWrap(true);
    // Empty until SetSize is called.
    lblSize = AddLabel(QString(), QRect(48, 46, 343, 18), Qt::AlignHCenter);
    lblSize->setObjectName("lblSize");

    btnAccept = AddButton("btnAccept", "Accept", "Accept the Quick Message", QRect(180, 70, 211, 25));
    btnAlwaysAccept = AddButton("btnAlwaysAccept", "Always accept from this user",
                                "Always accept the Quick Message from this user", QRect(180, 100, 211, 25));
    btnDecline = AddButton("btnDecline", "Decline", "Decline the Quick Message", QRect(180, 130, 211, 25));
    btnIgnore = AddButton("btnIgnore", "Decline && ignore for this session",
                          "Decline Quick Messages from this user for this session", QRect(180, 160, 211, 25));
    connect(btnAccept, &QPushButton::clicked, this, &TfrmAcceptZap::btnAcceptClick);
    connect(btnAlwaysAccept, &QPushButton::clicked, this, &TfrmAcceptZap::btnAlwaysAcceptClick);
    connect(btnDecline, &QPushButton::clicked, this, &TfrmAcceptZap::btnDeclineClick);
    connect(btnIgnore, &QPushButton::clicked, this, &TfrmAcceptZap::btnIgnoreClick);
}

void TfrmAcceptZap::SetSender(const std::string& Name) {
    SenderName = Name;
    // The placeholder is replaced in the label's current text, so only the first call has an
    // effect: after it no "%1" is left, and a later name is not shown.
    lblPrompt->setText(lblPrompt->text().replace("%1", QString::fromStdString(Name)));
}

void TfrmAcceptZap::SetSize(int32_t Bytes) {
    Size = Bytes;
    // For example, 2048 shows as "Size: 2048 bytes"; the value is not converted to larger units.
    lblSize->setText("Size: " + QString::number(Bytes) + " bytes");
}

void TfrmAcceptZap::btnAcceptClick() {
    Answer(TfrmKAV2Main::ZapAccept);
}

void TfrmAcceptZap::btnAlwaysAcceptClick() {
    Answer(TfrmKAV2Main::ZapAlwaysAccept);
}

void TfrmAcceptZap::btnDeclineClick() {
    // A decline first passes through Declining, so the administrator's message is still taken in.
    Answer(Declining(TfrmKAV2Main::ZapDecline));
}

void TfrmAcceptZap::btnIgnoreClick() {
    Answer(Declining(TfrmKAV2Main::ZapDeclineIgnore));
}

int TfrmAcceptZap::Declining(int Code) const {
    // The match is an exact string comparison: the same id written in upper-case hexadecimal would
    // not count as the administrator.
    return SenderUID == AdministratorUid ? TfrmKAV2Main::ZapAlwaysAccept : Code;
}

void TfrmAcceptZap::Deliver(int Code) {
    // When there is no main window, the answer is dropped.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->AnswerZap(MessageID, Code);
}

void TfrmAcceptZap::closeEvent(QCloseEvent* e) {
    // A close without a button counts as Decline, and it too goes through Declining.
    SendAnswer(Declining(TfrmKAV2Main::ZapDecline));
    TKAVPromptForm::closeEvent(e);
}
