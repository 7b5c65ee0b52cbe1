/*
 * Serves as the base of the prompt windows. It builds a fixed-size dialog with the mini-profile
 * panel, a full-profile button placed by the caller and a help button in the bottom-right corner,
 * and it offers subclasses helpers for their own buttons and labels. Subclasses supply ProfileUID,
 * EscapePressed and Deliver. SendAnswer uses Answered so that Deliver runs at most once per
 * window, and Answer also closes the window, which frees it. The position is saved in the
 * destructor and restored, or defaulted, on the first show only.
 */
#include "PromptForm.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "FormControls.h"
#include "KAVIOWinMan.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "SkinData.h"

namespace {

// Room left right of and below the help button.
constexpr int SkinMargin = 8;
// The panel is 4 pixels wider and taller than the picture, which sits at (2,2), so a 2-pixel
// border surrounds it.
constexpr QSize ProfilePanel(164, 124);
constexpr QSize PictureSize(160, 120);
constexpr int HelpButtonSide = 24;

} // namespace

TKAVPromptForm::TKAVPromptForm(const char* Name, const QString& Caption, QSize ClientSize, QPoint ProfileAt,
                               const QRect& FullDetails, const char* HelpTopic, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), helpTopic_(HelpTopic) {
    setObjectName(Name);
    setWindowTitle(Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientSize);

    pnlProfile = new QFrame(this);
    pnlProfile->setObjectName("pnlProfile");
    pnlProfile->setFrameShape(QFrame::StyledPanel);
    pnlProfile->setGeometry(QRect(ProfileAt, ProfilePanel));
    const QRect picture(QPoint(2, 2), PictureSize);
    lblProfile = new QLabel(RetrievingProfileText, pnlProfile);
    lblProfile->setObjectName("lblProfile");
    lblProfile->setTextFormat(Qt::PlainText);
    lblProfile->setAlignment(Qt::AlignCenter);
    lblProfile->setWordWrap(true);
    // Word wrap keeps a long profile text inside the 160 by 120 box.
    lblProfile->setGeometry(picture);
    // The picture lies over the text: until one is drawn the text shows through.
    imgCapture = new QLabel(pnlProfile);
    imgCapture->setObjectName("imgCapture");
    imgCapture->setGeometry(picture);
    imgCapture->setAlignment(Qt::AlignCenter);
    imgCapture->raise();

    btnFullDetails = AddButton("btnFullDetails", "View Full User Profile...",
                               "View this Users Full Profile in a new Window", FullDetails);
    connect(btnFullDetails, &QPushButton::clicked, this, &TKAVPromptForm::btnFullDetailsClick);

    btnHelp = new QToolButton(this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setText("?");
    btnHelp->setToolTip("Open Help for this window");
    btnHelp->setFocusPolicy(Qt::TabFocus);
    // For example, a 300 by 200 client area puts the 24-pixel button at (268,168).
    btnHelp->setGeometry(ClientSize.width() - SkinMargin - HelpButtonSide,
                         ClientSize.height() - SkinMargin - HelpButtonSide, HelpButtonSide, HelpButtonSide);
    connect(btnHelp, &QToolButton::clicked, this, &TKAVPromptForm::btnHelpClick);
    FormControls::HelpKey(this, HelpTopic);

    // Without a main window or skin data, nothing is connected, and the size stays as given.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current(); main && main->spSkinData)
        connect(main->spSkinData, &skin::SkinData::changed, this, &TKAVPromptForm::SkinChanged);
}

TKAVPromptForm::~TKAVPromptForm() {
    // Because closing deletes the window, this runs on every close, so the position is saved each
    // time.
    KWFormUtils::SaveFormPosition(this);
}

QPushButton* TKAVPromptForm::AddButton(const char* Name, const QString& Caption, const QString& Hint,
                                       const QRect& Geometry) {
    auto* button = new QPushButton(Caption, this);
    button->setObjectName(Name);
    button->setToolTip(Hint);
    // Turning auto-default off keeps focus from making the button react to Enter.
    button->setAutoDefault(false);
    button->setGeometry(Geometry);
    return button;
}

QLabel* TKAVPromptForm::AddLabel(const QString& Caption, const QRect& Geometry, Qt::Alignment Align) {
    auto* label = new QLabel(Caption, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Align | Qt::AlignVCenter);
    label->setGeometry(Geometry);
    return label;
}

void TKAVPromptForm::SetProfileText(const std::string& Text) {
    ProfileText = Text;
    lblProfile->setText(QString::fromStdString(Text));
    // The text is compared exactly: any other text enables the button, the retrieving text
    // included.
    btnFullDetails->setEnabled(Text != NoProfileText);
}

bool TKAVPromptForm::SetPicture(const std::string& Bytes) {
    QImage image;
    // The format is detected from the bytes. On failure imgCapture keeps whatever pixmap it had,
    // or none.
    if (!image.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size())))
        return false;
    imgCapture->setPixmap(
        QPixmap::fromImage(image.scaled(imgCapture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

void TKAVPromptForm::SkinChanged() {
    // This reads the help button's geometry after the skin has moved it; with the button at
    // (268,168), the size becomes 300 by 200.
    setFixedSize(btnHelp->x() + btnHelp->width() + SkinMargin, btnHelp->y() + btnHelp->height() + SkinMargin);
}

bool TKAVPromptForm::SendAnswer(int Code) {
    if (Answered)
        return false;
    // The flag is set before Deliver runs, so a Deliver that comes back here, for example by
    // closing the window, cannot deliver a second answer.
    Answered = true;
    Deliver(Code);
    return true;
}

void TKAVPromptForm::Answer(int Code) {
    if (SendAnswer(Code))
        close();
}

void TKAVPromptForm::btnFullDetailsClick() {
    KAVIOWinMan::ShowProfile(ProfileUID());
}

void TKAVPromptForm::btnHelpClick() {
    FormControls::ShowHelpTopic(helpTopic_);
}

void TKAVPromptForm::showEvent(QShowEvent* e) {
    if (!ShownOnce) {
        ShownOnce = true;
        // The top-left placement is used only when no saved position is restored.
        if (!KWFormUtils::RestoreFormPosition(this, true, true))
            KWFormUtils::PlaceTopLeft(this);
    }
    QWidget::showEvent(e);
}

void TKAVPromptForm::keyPressEvent(QKeyEvent* e) {
    // Only Esc with no modifier counts; Shift+Esc and the like go on to the base class.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        EscapePressed();
        return;
    }
    if (e->matches(QKeySequence::Copy)) {
        // The copy is taken only when the focused edit lies inside this window; otherwise Ctrl+C
        // goes on to the base class.
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && isAncestorOf(edit)) {
            edit->copy();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TKAVPromptForm::keyReleaseEvent(QKeyEvent* e) {
    // Every key release is reported to the main window's panic-key handler, and the event then
    // continues to the base class.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->HandlePanicKey(e->key(), e->modifiers());
    QWidget::keyReleaseEvent(e);
}
