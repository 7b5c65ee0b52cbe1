/*
 * Implements the room chat window. A folding panel on the left lists the connected users, one row
 * per channel, and the right side holds the received lines, the send box and the suppression
 * options. Incoming lines pass through AddLine into a held buffer, and a zero-interval timer moves
 * that buffer into memoIn in one batch. Both the buffer and the pane are trimmed to the ChatBounds
 * limits, with a counting line at the top that tallies the lines dropped so far. users_ and the
 * list rows are kept parallel by index, so every add and remove touches both. When private chat is
 * on, SendLine reads each row's icon to choose the recipients, and closing the window only hides
 * it.
 */
#include "PublicChatForm.h"

#include "ChatBounds.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "LineBoundValidator.h"
#include "ListView.h"
#include "RollPanel.h"
#include "kavioCallMan.h"
#include "kavioUserMan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int ClientWidth = 511;
constexpr int ClientHeight = 205;
constexpr int MinimumWidth = 500;
constexpr int MinimumHeight = 200;
constexpr int SplitterWidth = 4;
constexpr int UsersWidth = 125;
constexpr int UserImageSize = 16;
// These texts are searched for as substrings of system lines when the suppression boxes are
// checked.
const char* const ConnectedText = "connected to you";
const char* const DisconnectedText = "disconnected from you";
const char* const LocationUnknown = "[location unknown]";

// A user's head and shoulders; a recipient of private lines is drawn green.
QIcon userImage(bool recipient) {
    QPixmap pixmap(UserImageSize, UserImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = recipient ? QColor(40, 160, 60) : QColor(150, 150, 150);
    p.setPen(fill.darker(150));
    p.setBrush(fill);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    return QIcon(pixmap);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

TfrmPublicChat::TfrmPublicChat(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmPublicChat");
    setWindowTitle("Chat");
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(ClientWidth, ClientHeight);
    // The controls come before the menus because pumMemo is parented to memoIn, and
    // UpdateLineBound needs both lineBound_ and txtSend.
    BuildControls();
    BuildMenus();
    UpdateLineBound();

    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    // A single-shot timer with a zero interval fires once control returns to the event loop, so
    // lines that arrive in one burst are shown together.
    showTimer_->setInterval(0);
    connect(showTimer_, &QTimer::timeout, this, &TfrmPublicChat::ShowReceivedLines);

    // FormCreate.
    txtSend->setToolTip(PromptText);
    // The prompt is both the tooltip and the text; eventFilter clears the box on focus while the
    // text still equals the tooltip.
    txtSend->setText(PromptText);
    // With no Settings object, both suppression boxes start unchecked.
    chkNoConMessages->setChecked(Settings && Settings->NoConMsg);
    chkNoDisMessages->setChecked(Settings && Settings->NoDisMsg);
}

void TfrmPublicChat::BuildControls() {
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(SplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    main->addWidget(Splitter1);

    pnlUsers = new vcl::RollPanel("Connected Users", Splitter1);
    pnlUsers->setObjectName("pnlUsers");
    pnlUsers->setSideways(true);
    auto* left = new QVBoxLayout(pnlUsers->content());
    left->setContentsMargins(0, 0, 0, 0);
    lvUsers = new vcl::ListView(pnlUsers->content());
    lvUsers->setObjectName("lvUsers");
    lvUsers->AddColumn("Name");
    lvUsers->SetSmallImages({userImage(false), userImage(true)});
    lvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events arrive at the viewport and not at the view itself, so the filter for the
    // right-click menu goes there.
    lvUsers->viewport()->installEventFilter(this);
    left->addWidget(lvUsers, 1);
    auto* privateRow = new QHBoxLayout;
    chkPrivate = checkBox(pnlUsers->content(), "chkPrivate", "&Private Chat");
    btnHelpPrivate = new QToolButton(pnlUsers->content());
    btnHelpPrivate->setObjectName("btnHelpPrivate");
    btnHelpPrivate->setText("?");
    btnHelpPrivate->setToolTip("Open Help for this window");
    privateRow->addWidget(chkPrivate, 1);
    privateRow->addWidget(btnHelpPrivate);
    left->addLayout(privateRow);
    Splitter1->addWidget(pnlUsers);

    auto* right = new QWidget(Splitter1);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    memoIn = new QPlainTextEdit(right);
    memoIn->setObjectName("memoIn");
    memoIn->setReadOnly(true);
    memoIn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoIn->setUndoRedoEnabled(false);
    memoIn->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    column->addWidget(memoIn, 1);
    txtSend = new QLineEdit(right);
    txtSend->setObjectName("txtSend");
    // The validator refuses a line longer than a receiver shows, and says so; Qt's own bound
    // would cut a paste silently.
    txtSend->setMaxLength(std::numeric_limits<int>::max());
    lineBound_ = new TLineBoundValidator(txtSend);
    lineBound_->OnRefused = [this](qsizetype length) { LineRefused(length); };
    txtSend->setValidator(lineBound_);
    txtSend->installEventFilter(this);
    column->addWidget(txtSend);
    lblLineBound = new QLabel(right);
    lblLineBound->setObjectName("lblLineBound");
    lblLineBound->setWordWrap(true);
    lblLineBound->hide();
    column->addWidget(lblLineBound);
    auto* suppress = new QHBoxLayout;
    suppress->setSpacing(4);
    suppress->addWidget(new QLabel("Suppress System Messages:", right));
    chkNoConMessages = checkBox(right, "chkNoConMessages", "Connect");
    chkNoDisMessages = checkBox(right, "chkNoDisMessages", "Disconnect");
    suppress->addWidget(chkNoConMessages);
    suppress->addWidget(chkNoDisMessages);
    suppress->addStretch();
    column->addLayout(suppress);
    Splitter1->addWidget(right);
    Splitter1->setStretchFactor(1, 1);
    // This gives 125 pixels to the users and 386 to the lines at the starting width.
    Splitter1->setSizes({UsersWidth, ClientWidth - UsersWidth});
    // Folded, the users' panel gives its width to the lines; unfolded, it takes its own back.
    pnlUsers->OnRolled = [this] {
        const QList<int> sizes = Splitter1->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // For example, unfolded with 507 pixels in all, the split becomes 125 and 382.
        const int users = pnlUsers->Rolled() ? pnlUsers->maximumWidth() : UsersWidth;
        Splitter1->setSizes({users, total - users});
    };

    connect(txtSend, &QLineEdit::returnPressed, this, &TfrmPublicChat::SendLine);
    // Any click toggles the selected row between recipient and not.
    connect(lvUsers, &QTreeWidget::itemClicked, this, [this] { lvUsersClick(); });
    connect(btnHelpPrivate, &QToolButton::clicked, this, [] { FormControls::ShowHelpTopic(HelpTopic); });
    FormControls::HelpKey(this, HelpTopic);
}

void TfrmPublicChat::BuildMenus() {
    spumUsers = new QMenu(this);
    spumUsers->setObjectName("spumUsers");
    spumUsers->addAction("Send Quick Message...", this, &TfrmPublicChat::SendQuickMessageClick)
        ->setObjectName("mnuSendQuickMessage");
    spumUsers->addSeparator();
    spumUsers->addAction("View User Profile...", this, &TfrmPublicChat::ViewProfileClick)
        ->setObjectName("mnuViewProfile");
    spumUsers->addSeparator();
    spumUsers->addAction("Hang Up On User", this, &TfrmPublicChat::HangUpClick)->setObjectName("mnuHangUp");

    pumMemo = new QMenu(memoIn);
    pumMemo->setObjectName("pumMemo");
    pumMemo->addAction("Clear", this, &TfrmPublicChat::ClearLines);
    pumMemo->addAction("Select All", memoIn, &QPlainTextEdit::selectAll);
    pumMemo->addAction("Copy", memoIn, &QPlainTextEdit::copy);
    memoIn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memoIn, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pumMemo->popup(memoIn->mapToGlobal(at)); });
}

void TfrmPublicChat::AddLine(const std::string& Name, const std::string& Text) {
    // Only lines under SystemName are filtered; a user's own line that contains these words still
    // shows.
    if (Name == SystemName) {
        if ((chkNoConMessages->isChecked() && Text.find(ConnectedText) != std::string::npos) ||
            (chkNoDisMessages->isChecked() && Text.find(DisconnectedText) != std::string::npos))
            return;
    }
    // The timer is started only when idle, so a burst of lines triggers one display pass.
    HoldReceived(ChatBounds::WithLineFeeds(ChatBounds::BoundedLine(Name + NameSeparator + Text)));
    if (!showTimer_->isActive())
        showTimer_->start();
}

void TfrmPublicChat::HoldReceived(const QString& Line) {
    // A held line is never empty: it holds at least the name's colon.
    if (!heldLines_.isEmpty()) {
        heldLines_ += QChar('\n');
        ++heldBreaks_;
    }
    // For example, holding "a: x" and then "b: y\nz" gives "a: x\nb: y\nz" with heldBreaks_ at 2,
    // one less than the number of lines.
    heldLines_ += Line;
    heldBreaks_ += Line.count(QChar('\n'));
    // Trimmed only once twice past a bound, so that a flood is trimmed a few times, not at each line.
    if (heldBreaks_ >= 2 * ChatBounds::MaxLinesShown || heldLines_.size() > 2 * ChatBounds::MaxPaneShown)
        TrimHeld();
}

void TfrmPublicChat::TrimHeld() {
    constexpr int Body = ChatBounds::MaxLinesShown - 1;
    qsizetype earlier = 0;
    // start is where the kept lines begin, and earlier counts the lines before it.
    qsizetype start = ChatBounds::LastLinesStart(heldLines_, Body, earlier);
    // Whole lines go until the rest is within the unit bound, room left for the counting line; the
    // last line stays.
    static const qsizetype countingLine =
        ChatBounds::EarlierLinesLine(std::numeric_limits<qint64>::max()).size() + 2;
    const qsizetype byUnits = heldLines_.size() - (ChatBounds::MaxPaneShown - countingLine);
    if (byUnits > start) {
        // The cut goes forward to the next newline at or after the unit excess, so only whole
        // lines are removed.
        const qsizetype at = heldLines_.indexOf(QChar('\n'), byUnits - 1);
        if (at >= 0) {
            earlier += QStringView(heldLines_).sliced(start, at + 1 - start).count(QChar('\n'));
            start = at + 1;
        }
    }
    // A start of 0 means nothing is over either bound.
    if (start == 0)
        return;
    heldLines_.remove(0, start);
    heldBreaks_ -= earlier;
    heldDropped_ += earlier;
}

void TfrmPublicChat::ShowReceivedLines() {
    showTimer_->stop();
    if (heldLines_.isEmpty())
        return;
    TrimHeld();
    // A reader who has the memo keeps the view; otherwise the new lines are scrolled into view.
    const bool reading = memoIn->hasFocus();
    QScrollBar* bar = memoIn->verticalScrollBar();
    // The scroll value is read before the text changes, so a reader's place can be restored.
    const int kept = bar->value();
    if (heldDropped_ > 0) {
        // Held lines went: all that is shown would go as well, so it is replaced unlaid out.
        QTextDocument* doc = memoIn->document();
        if (!doc->isEmpty())
            earlierLines_ += doc->blockCount() - (earlierLines_ > 0 ? 1 : 0);
        earlierLines_ += heldDropped_;
        memoIn->setPlainText(ChatBounds::EarlierLinesLine(earlierLines_) + QChar('\n') + heldLines_);
    } else {
        memoIn->appendPlainText(heldLines_);
        // After appending, the pane itself may be over the bounds, so it is trimmed here.
        DropScrollBack();
    }
    ForgetHeld();
    if (reading) {
        bar->setValue(kept);
        return;
    }
    memoIn->moveCursor(QTextCursor::End);
    memoIn->ensureCursorVisible();
}

void TfrmPublicChat::DropScrollBack() {
    QTextDocument* doc = memoIn->document();
    // A second round takes what the counting line itself added past the unit bound.
    for (;;) {
        const int header = earlierLines_ > 0 ? 1 : 0;
        // The counting line stands first once any line went, so there is room left for it.
        int excessLines = doc->blockCount() - header - (ChatBounds::MaxLinesShown - 1);
        const int excessUnits = doc->characterCount() - ChatBounds::MaxPaneShown;
        if (excessLines <= 0 && excessUnits <= 0)
            return;
        // Whole lines go, up to the first that ends past both excesses, with the slack; the last
        // line stays.
        excessLines = excessLines > 0 ? excessLines + DropSlackLines : 1;
        // The upper limit keeps the last block, and the final -1 turns the count into the number
        // of the last block removed; with a header of 1 and 3 lines to drop, blocks 1 to 3 go.
        QTextBlock last = doc->findBlockByNumber(std::min(header + excessLines, doc->blockCount() - 1) - 1);
        if (excessUnits > 0) {
            const QTextBlock byUnits =
                doc->findBlock(std::min(excessUnits + DropSlackUnits, doc->lastBlock().position() - 1));
            if (byUnits.blockNumber() > last.blockNumber())
                last = byUnits;
        }
        const QTextBlock first = doc->findBlockByNumber(header);
        earlierLines_ += last.blockNumber() - header + 1;
        QTextCursor cursor(doc);
        cursor.setPosition(first.position());
        // characterCount includes the document's final paragraph separator, which the cursor
        // cannot pass, so the end is capped one below it.
        cursor.setPosition(std::min(last.position() + last.length(), doc->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Only the counting line is replaced, so the lines that stay are not laid out again.
        const QString counted = ChatBounds::EarlierLinesLine(earlierLines_);
        cursor.setPosition(0);
        if (header > 0)
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Without a header, the counting line is inserted with a newline as a new first block;
        // with one, block 0 is selected and overwritten.
        cursor.insertText(header > 0 ? counted : counted + QChar('\n'));
    }
}

void TfrmPublicChat::ForgetHeld() {
    heldLines_.clear();
    heldBreaks_ = 0;
    heldDropped_ = 0;
}

void TfrmPublicChat::ClearLines() {
    // Lines held were received before the clear and go with the rest.
    ForgetHeld();
    memoIn->clear();
    // Resetting the count means the next trim starts a fresh counting line.
    earlierLines_ = 0;
}

void TfrmPublicChat::AddUser(const std::string& Name, const std::string& UserID, int ChanId) {
    // The acceptance and the establishment of one call both report it: one row per channel.
    std::string listed;
    // A channel already listed is ignored, whatever name comes with it.
    if (FindUserByChannel(ChanId, listed))
        return;
    users_.push_back({Name, UserID, ChanId});
    lvUsers->AddItem({QString::fromStdString(Name)}, uiNotRecipient);
}

bool TfrmPublicChat::FindUserByChannel(int ChanId, std::string& Name) const {
    for (const TPublicChatUser& user : users_)
        if (user.ChanId == ChanId) {
            Name = user.Name;
            return true;
        }
    return false;
}

void TfrmPublicChat::RemoveUser(int ChanId) {
    for (size_t i = 0; i < users_.size(); ++i)
        if (users_[i].ChanId == ChanId) {
            users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(i));
            // Row i of the list matches users_[i]; takeTopLevelItem hands the item over, so it is
            // deleted here. An unknown channel changes nothing.
            delete lvUsers->takeTopLevelItem(static_cast<int>(i));
            return;
        }
}

void TfrmPublicChat::SendLine() {
    if (!CallMan)
        return;
    // Recipients are reset on every send, so a previous private set never carries over to a public
    // line.
    CallMan->ResetSelectiveChatRecipients();
    if (chkPrivate->isChecked()) {
        CallMan->SetSelectiveChat(true);
        for (size_t i = 0; i < users_.size(); ++i)
            if (vcl::ListView::ImageIndex(lvUsers->topLevelItem(static_cast<int>(i))) == uiRecipient)
                CallMan->SetSelectiveChatRecipient(users_[i].UserID, true);
    } else {
        CallMan->SetSelectiveChat(false);
    }
    CallMan->SendChatLine(txtSend->text().toStdString());
    txtSend->clear();
    lblLineBound->hide();
}

void TfrmPublicChat::SetInRoom(bool InRoom) {
    // While disabled, the box cannot emit returnPressed, so nothing is sent outside a room.
    txtSend->setEnabled(InRoom);
    if (InRoom)
        UpdateLineBound();
}

qsizetype TfrmPublicChat::LineBound() const {
    return lineBound_->Bound();
}

void TfrmPublicChat::UpdateLineBound() {
    const std::string name = ConMan && ConMan->UserMan ? ConMan->UserMan->GetMyName() : std::string();
    // For example, if MaxLineShown were 200, a 3-character name and a 2-character separator would
    // leave a bound of 195.
    const qsizetype nameRoom = name.empty() ? UnknownNameRoom : QString::fromStdString(name).size();
    const qsizetype bound = ChatBounds::MaxLineShown - nameRoom - qsizetype(strlen(NameSeparator));
    // A line typed under a shorter name stays editable.
    lineBound_->SetBound(std::max(bound, txtSend->text().size()));
}

void TfrmPublicChat::LineRefused(qsizetype Length) {
    lblLineBound->setText(
        QStringLiteral("That would make the line %1 characters long; a chat line holds at most "
                       "%2, so nothing was put in.")
            .arg(QLocale().toString(Length), QLocale().toString(LineBound())));
    lblLineBound->show();
}

void TfrmPublicChat::RoomLeft() {
    // The records and rows are cleared together to keep them parallel.
    users_.clear();
    lvUsers->clear();
    AddLine(SystemName, RoomLeftText);
    SetInRoom(false);
}

int TfrmPublicChat::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = lvUsers->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int row = lvUsers->indexOfTopLevelItem(selected.front());
    // A selected row without a matching record is treated as no selection.
    return row >= 0 && row < static_cast<int>(users_.size()) ? row : -1;
}

void TfrmPublicChat::lvUsersClick() {
    const int row = SelectedIndex();
    if (row < 0)
        return;
    QTreeWidgetItem* item = lvUsers->topLevelItem(row);
    lvUsers->SetImageIndex(item,
                           vcl::ListView::ImageIndex(item) == uiNotRecipient ? uiRecipient : uiNotRecipient);
}

void TfrmPublicChat::SendQuickMessageClick() {
    const int row = SelectedIndex();
    if (row < 0)
        return;
    // The record is copied: opening the composer runs events that may change the list.
    const TPublicChatUser user = users_[static_cast<size_t>(row)];
    KAVIOWinMan::ComposeMessage(user.Name, LocationUnknown, user.UserID, -1, "", "0", this);
}

void TfrmPublicChat::ViewProfileClick() {
    const int row = SelectedIndex();
    if (row >= 0)
        KAVIOWinMan::ShowProfile(users_[static_cast<size_t>(row)].UserID);
}

void TfrmPublicChat::HangUpClick() {
    const int row = SelectedIndex();
    if (row < 0 || !CallMan)
        return;
    CallMan->DestroyChannel(users_[static_cast<size_t>(row)].ChanId);
}

void TfrmPublicChat::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only a show the program asks for places the window at the bottom right; one the system
    // restores keeps its place.
    if (!e->spontaneous())
        KWFormUtils::PlaceBottomRight(this);
}

void TfrmPublicChat::closeEvent(QCloseEvent* e) {
    // The user cannot close the room chat, only hide it; rows and lines stay.
    e->ignore();
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    // Going through the main window lets it hide the chat by its own means; any other instance
    // simply hides itself.
    if (main && main->FPublicChat == this)
        main->HidePublicChat();
    else
        hide();
}

bool TfrmPublicChat::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtSend && e->type() == QEvent::FocusIn) {
        if (txtSend->text() == txtSend->toolTip())
            txtSend->clear();
        // Focus recalculates the bound in case the user's name has changed since it was last
        // computed.
        UpdateLineBound();
    } else if (watched == lvUsers->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // The press has already selected the row under the mouse, so the menu acts on that user;
        // over empty space with no selection, no menu appears.
        if (mouse->button() == Qt::RightButton && SelectedIndex() >= 0)
            spumUsers->popup(mouse->globalPosition().toPoint());
    }
    // Events are not consumed here; both kinds still reach their widgets.
    return QWidget::eventFilter(watched, e);
}
