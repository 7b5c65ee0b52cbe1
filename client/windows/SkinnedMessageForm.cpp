/*
 * A message box whose look is set by fields before it is shown: FButtons picks the buttons by bit,
 * FIcon one of four stacked icons, and FPromptText an optional check box whose state lands in
 * FPromptChecked. showEvent applies those fields on every show, then sizes the window to its
 * wrapped text and centres it. Each button ends the dialog with its own vcl result, which
 * ShowModal returns as is.
 */
#include "SkinnedMessageForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogService.h"
#include "KWFormUtils.h"
#include "MessageIcons.h"

namespace {

constexpr int IconSize = 32;
constexpr int ButtonWidth = 90;
// Rule of 25 hyphens that frames the parts of the copied text.
const QString HyphenLine(25, '-');
// Sizing rounds for a wrapped text: its width settles after one or two.
constexpr int FitPasses = 3;

} // namespace

QPixmap TfrmSkinnedMessage::Picture(int Icon) {
    static constexpr MessageIcons::Kind kinds[] = {MessageIcons::Warning, MessageIcons::Error,
                                                   MessageIcons::Information, MessageIcons::Question};
    // Numbers outside 0 to 3 draw the warning picture; for example Picture(7) is the same as
    // Picture(0).
    return MessageIcons::Draw(Icon >= 0 && Icon < 4 ? kinds[Icon] : MessageIcons::Warning, IconSize);
}

TfrmSkinnedMessage::TfrmSkinnedMessage(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSkinnedMessage");
    setWindowTitle("Message");

    auto* iconHolder = new QWidget(this);
    iconHolder->setFixedSize(IconSize + 8, IconSize + 8);
    const auto makeIcon = [&](const char* name, int icon) {
        auto* image = new QLabel(iconHolder);
        image->setObjectName(name);
        image->setPixmap(Picture(icon));
        // All four icons sit on the same spot in the holder; showEvent leaves at most one of them
        // visible.
        image->setGeometry(8, 8, IconSize, IconSize);
        image->hide();
        return image;
    };
    imgWarning = makeIcon("imgWarning", IconWarning);
    imgError = makeIcon("imgError", IconError);
    imgInfo = makeIcon("imgInfo", IconInformation);
    imgQuestion = makeIcon("imgQuestion", IconQuestion);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    // A message may carry an address or a path the user wants to copy.
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblMessage->setMinimumWidth(240);
    chkPrompt = new QCheckBox(this);
    chkPrompt->setObjectName("chkPrompt");
    chkPrompt->hide();
    // FPromptChecked follows the user's clicks only; setting it in code does not tick the box.
    connect(chkPrompt, &QCheckBox::clicked, this, [this](bool checked) { FPromptChecked = checked; });

    // Hidden edit used only as a route to the clipboard for Ctrl+C.
    memoCopier = new QPlainTextEdit(this);
    memoCopier->setObjectName("memoCopier");
    memoCopier->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    const auto makeButton = [&](const char* name, const char* caption, int result) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFixedWidth(ButtonWidth);
        // Enter is the box's own key, not the focused button's.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        bottom->addWidget(button);
        return button;
    };
    pnlYes = makeButton("pnlYes", "&Yes", vcl::mrYes);
    pnlNo = makeButton("pnlNo", "&No", vcl::mrNo);
    pnlOk = makeButton("pnlOk", "OK", vcl::mrOk);
    pnlCancel = makeButton("pnlCancel", "Cancel", vcl::mrCancel);

    auto* text = new QVBoxLayout;
    text->addWidget(lblMessage);
    text->addWidget(chkPrompt);
    text->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(iconHolder, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

void TfrmSkinnedMessage::Prepare(const std::string&) {}

void TfrmSkinnedMessage::SetTitle(const QString& Title) {
    FTitle = Title;
    setWindowTitle(Title);
}

void TfrmSkinnedMessage::SetMessage(const QString& Message) {
    FMessage = Message;
    lblMessage->setText(Message);
}

int TfrmSkinnedMessage::ShowModal() {
    return exec();
}

void TfrmSkinnedMessage::showEvent(QShowEvent* event) {
    // Read on each show, so a box can be reused with other buttons; FButtons 12 (OK 4 plus Cancel
    // 8) shows OK and Cancel only.
    pnlYes->setVisible(FButtons & ButtonYes);
    pnlNo->setVisible(FButtons & ButtonNo);
    pnlOk->setVisible(FButtons & ButtonOk);
    pnlCancel->setVisible(FButtons & ButtonCancel);
    imgWarning->setVisible(FIcon == IconWarning);
    imgError->setVisible(FIcon == IconError);
    imgInfo->setVisible(FIcon == IconInformation);
    imgQuestion->setVisible(FIcon == IconQuestion);
    // An empty prompt text hides the check box.
    chkPrompt->setVisible(!FPromptText.isEmpty());
    chkPrompt->setText(FPromptText);
    FitText();
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}

void TfrmSkinnedMessage::FitText() {
    // A wrapped text's height depends on its width, which the window's own sizing ignores:
    // the text gets the height its width needs, then the window is sized again.
    lblMessage->setMinimumHeight(0);
    // Resetting the height first lets a shorter message shrink the box again.
    adjustSize();
    for (int pass = 0; pass < FitPasses; ++pass) {
        layout()->activate();
        // The width the layout just gave the label decides how tall its wrapped text must be.
        const int needed = lblMessage->heightForWidth(lblMessage->width());
        // Once the label is already tall enough, sizing has settled and the loop ends early.
        if (needed <= lblMessage->height())
            return;
        lblMessage->setMinimumHeight(needed);
        adjustSize();
    }
}

QString TfrmSkinnedMessage::CopyText() const {
    QString buttons;
    if (pnlYes->isVisible())
        buttons += "[ Yes ] ";
    if (pnlNo->isVisible())
        buttons += "[ No ] ";
    if (pnlOk->isVisible())
        buttons += "[ OK ] ";
    if (pnlCancel->isVisible())
        buttons += "[ Cancel ] ";
    // For title Message, text Hi and FButtons 12 this gives: hyphens, Message, hyphens, Hi,
    // hyphens, then the line [ OK ] [ Cancel ] with a trailing space.
    return QStringList{HyphenLine, windowTitle(), HyphenLine, lblMessage->text(), HyphenLine, buttons}.join(
        '\n');
}

void TfrmSkinnedMessage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(vcl::mrOk);
        return;
    case Qt::Key_Escape:
        done(vcl::mrCancel);
        return;
    default:
        break;
    }
    // Copy is handled before the base class: CopyText goes to the clipboard by filling the hidden
    // edit, selecting all of it and copying.
    if (event->matches(QKeySequence::Copy)) {
        memoCopier->setPlainText(CopyText());
        memoCopier->selectAll();
        memoCopier->copy();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSkinnedMessage::reject() {
    // Closed from its title bar: as Cancel.
    done(vcl::mrCancel);
}
