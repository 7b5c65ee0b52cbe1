/*
 * Asks what to do about an MSN contact that added the user, in a modeless window that never takes
 * the keyboard focus. Three of its buttons go through Answer, which passes the choice and UserID
 * to the pal manager's AnswerAddedYou and then closes. "Decide Later" only closes, so no answer is
 * recorded. With WA_DeleteOnClose set, every one of these paths ends with the dialog freed.
 */
#include "AddedYouForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "KAVIOConMan.h"
#include "KAVMainForm.h"

namespace {

// Builds a button owned by parent, with an object name and a tooltip.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

TfrmAddedYou::TfrmAddedYou(const std::string& UserID, const std::string& Address,
                           const std::string& FriendlyName, QWidget* parent)
    : QDialog(parent), UserID(UserID) {
    setObjectName("frmAddedYou");
    setWindowTitle("MSN Contact Added You");
    setAttribute(Qt::WA_DeleteOnClose);
    // It comes unasked, maybe while the user types elsewhere: the keyboard stays there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    const QString address = QString::fromStdString(Address);
    const QString name = QString::fromStdString(FriendlyName);
    // A name N with address A reads "N (A)". When the name is empty or equals the address, only
    // the address is shown, so it is not repeated.
    const QString who = name.isEmpty() || name == address ? address : name + " (" + address + ")";
    lblQuestion = new QLabel(who + " has added you to their MSN contact list.\n\n"
                                   "Would you like to add them to your pal list? If not, you can allow "
                                   "them to see when you are online, or block them.",
                             this);
    lblQuestion->setObjectName("lblQuestion");
    // The names come from the network: shown as they are, never as markup.
    lblQuestion->setTextFormat(Qt::PlainText);
    lblQuestion->setWordWrap(true);
    btnAddPal = button(this, "btnAddPal", "&Add as Pal", "Add them to your pal list; they see you online");
    btnAllow = button(this, "btnAllow", "A&llow", "They see when you are online; not added as a pal");
    btnBlock = button(this, "btnBlock", "&Block", "They never see you online");
    btnLater = button(this, "btnLater", "Decide &Later", "Ask again the next time you sign on to MSN");
    // Pressing Enter picks "Add as Pal".
    btnAddPal->setDefault(true);
    connect(btnAddPal, &QPushButton::clicked, this, [this] { Answer(TKAV2PalMan::TAddedYouAnswer::AddPal); });
    connect(btnAllow, &QPushButton::clicked, this, [this] { Answer(TKAV2PalMan::TAddedYouAnswer::Allow); });
    connect(btnBlock, &QPushButton::clicked, this, [this] { Answer(TKAV2PalMan::TAddedYouAnswer::Block); });
    // Closing sends nothing, so the question stays open on the network side.
    connect(btnLater, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAddPal);
    buttons->addWidget(btnAllow);
    buttons->addWidget(btnBlock);
    buttons->addStretch();
    buttons->addWidget(btnLater);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addLayout(buttons);
}

void TfrmAddedYou::Answer(TKAV2PalMan::TAddedYouAnswer Choice) {
    // With no connection manager or pal manager, the choice is lost, yet the window still closes.
    if (ConMan && ConMan->PalMan)
        ConMan->PalMan->AnswerAddedYou(UserID, Choice);
    close();
}

void TfrmAddedYou::keyReleaseEvent(QKeyEvent* event) {
    // The panic keys work in every window of the program.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->HandlePanicKey(event->key(), event->modifiers());
    // The event is still passed to QDialog, so normal key handling goes on after the panic-key
    // check.
    QDialog::keyReleaseEvent(event);
}
