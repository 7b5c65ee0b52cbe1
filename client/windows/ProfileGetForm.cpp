/*
 * Builds a resizable window that shows another user's profile in edit boxes and a notes pane
 * beside a picture panel, and lets the viewer call or message that user. The constructor creates
 * every control and layout. ShowProfile later parses the received profile text into the matching
 * fields, and Clear empties them so the window can be reused for another user. The call and
 * message buttons read the nickname and location from the fields and the user id from FUid, so
 * FUid must be set before either is clicked. The window centres itself on its first show and
 * closes on Esc.
 */
#include "ProfileGetForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DisplayBounds.h"
#include "FormControls.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWFormUtils.h"
#include "ProfileFields.h"
#include "kavioProfileText.h"
#include "kavioUserMan.h"

namespace {

constexpr int MinimumWidth = 495;
constexpr int MinimumHeight = 265;
constexpr int PictureSize = 160;
constexpr int NewMessage = -1;
const char* const Caption = "User Profile";
// Both the note label and the picture label start with this text; ShowPictureOrNote later hides
// one of them.
const char* const Retrieving = "Retrieving Profile...";

} // namespace

TfrmProfileGet::TfrmProfileGet(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmProfileGet");
    // Closing frees the window, whether through the Close button, Esc or the title bar, so any
    // pointer held to it is stale after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    setMinimumSize(MinimumWidth, MinimumHeight);

    txtNickName = FormControls::Edit(this, "txtNickName", true);
    txtLocation = FormControls::Edit(this, "txtLocation", true);
    txtComment = FormControls::Edit(this, "txtComment", true);
    txtEmail = FormControls::Edit(this, "txtEmail", true);
    cboGender = FormControls::Edit(this, "cboGender", true);
    txtAge = FormControls::Edit(this, "txtAge", true);
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName("memNotes");
    memNotes->setReadOnly(true);

    pnlProfile = new QFrame(this);
    pnlProfile->setObjectName("pnlProfile");
    pnlProfile->setFrameShape(QFrame::StyledPanel);
    lblProfile = new QLabel(Retrieving, pnlProfile);
    lblProfile->setObjectName("lblProfile");
    lblProfile->setTextFormat(Qt::PlainText);
    lblProfile->setAlignment(Qt::AlignCenter);
    imgCapture = new QLabel(Retrieving, pnlProfile);
    imgCapture->setObjectName("imgCapture");
    imgCapture->setTextFormat(Qt::PlainText);
    imgCapture->setAlignment(Qt::AlignCenter);
    // A 160 by 120 box, a 4:3 shape; scaled contents stretch any pixmap to fill it without keeping
    // its aspect ratio.
    imgCapture->setFixedSize(PictureSize, PictureSize * 3 / 4);
    imgCapture->setScaledContents(true);
    auto* panel = new QVBoxLayout(pnlProfile);
    panel->addWidget(imgCapture);
    panel->addWidget(lblProfile);

    btnCall = FormControls::Button(this, "btnCall", "Call", "Call this User");
    btnSendMessage =
        FormControls::Button(this, "btnSendMessage", "Send Message", "Send a Message to this User");
    btnClose = FormControls::Button(this, "btnClose", "Close", "Close this Window");
    connect(btnCall, &QPushButton::clicked, this, &TfrmProfileGet::btnCallClick);
    connect(btnSendMessage, &QPushButton::clicked, this, &TfrmProfileGet::btnSendMessageClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    QHBoxLayout* top = ProfileFields::Rows(
        this, {txtNickName, txtLocation, txtComment, txtEmail, cboGender, txtAge, memNotes}, pnlProfile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCall);
    buttons->addWidget(btnSendMessage);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

void TfrmProfileGet::ShowPictureOrNote(bool PictureShown) {
    imgCapture->setVisible(PictureShown);
    lblProfile->setVisible(!PictureShown);
}

void TfrmProfileGet::Clear() {
    imgCapture->clear();
    setWindowTitle(Caption);
    // The six profile edits are all QLineEdit children, cboGender included, so this loop reaches
    // every one of them; the buttons keep their enabled state and lblProfile keeps its text.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    memNotes->clear();
}

// Only Success and ProfileText are read. On failure the fields stay as they were, but the caption
// is still rebuilt from whatever nickname is shown, which gives "User Profile - " when it is
// empty.
void TfrmProfileGet::ShowProfile(bool Success, const std::string& /*Reason*/,
                                 const std::string& /*PictureFile*/, const std::string& /*Rating*/,
                                 const std::string& ProfileText, const std::string& /*Text3*/,
                                 const std::string& /*UserID*/) {
    if (Success) {
        // The text names its fields; only the seven fields of a profile are ever filled.
        const TkavioProfileText profile = TkavioProfileText::Read(ProfileText);
        const std::pair<TProfileField, QLineEdit*> edits[] = {
            {TProfileField::NickName, txtNickName}, {TProfileField::Location, txtLocation},
            {TProfileField::Comment, txtComment},   {TProfileField::Email, txtEmail},
            {TProfileField::Gender, cboGender},     {TProfileField::Age, txtAge}};
        // A field the text does not name leaves its edit unchanged rather than cleared, so a
        // reused window needs Clear first or it shows the previous user's values.
        for (const auto& [field, edit] : edits)
            if (const std::optional<std::string>& value = profile.Value(field))
                edit->setText(QString::fromStdString(*value));
        if (const std::optional<std::string>& notes = profile.Value(TProfileField::Notes))
            memNotes->setPlainText(
                richtext::DisplayBounds::Bounded(QString::fromStdString(*notes).replace("\r\n", "\n")));
        btnCall->setEnabled(true);
        btnSendMessage->setEnabled(true);
    }
    // For example, a nickname of "Ann" gives the caption "User Profile - Ann".
    setWindowTitle(QString(Caption) + " - " + txtNickName->text());
}

void TfrmProfileGet::btnCallClick() {
    // The call goes out even without an address; the engine finds the user through the server.
    const std::string host = ConMan && ConMan->UserMan ? ConMan->UserMan->GetUserIP(FUid) : std::string();
    KAVIOWinMan::CallUser(txtNickName->text().toStdString(), txtLocation->text().toStdString(), FUid, host,
                          "");
}

void TfrmProfileGet::btnSendMessageClick() {
    KAVIOWinMan::ComposeMessage(txtNickName->text().toStdString(), txtLocation->text().toStdString(), FUid,
                                NewMessage, "", "", this);
}

void TfrmProfileGet::showEvent(QShowEvent* event) {
    // The flag limits centring to the first show, so a window the user has moved is not pulled
    // back to the centre when it is shown again.
    if (!FCentred) {
        FCentred = true;
        KWFormUtils::CenterForm(this);
    }
    QWidget::showEvent(event);
}

void TfrmProfileGet::keyPressEvent(QKeyEvent* event) {
    // Esc closes, and so deletes, the window, and is not passed on to the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
