// The message center: the window, its lists and commands.
#include "MessageCenterForm.h"

#include "DialogService.h"
#include "DirectoryForm.h"
#include "DirectoryImages.h"
#include "EventHook.h"
#include "FormControls.h"
#include "IssuesForm.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "KWStrings.h"
#include "ListView.h"
#include "RollPanel.h"
#include "UserDetailsForm.h"
#include "VclTag.h"
#include "Viewer.h"
#include "kavioInbox.h"
#include "kavioMessageBody.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace {

// The starting size; the splitter gives the lists ListsHeight of it and the viewer the rest (562 -
// 220 = 342).
constexpr int ClientWidth = 674;
constexpr int ClientHeight = 562;
constexpr int MinimumWidth = 450;
constexpr int MinimumHeight = 500;
// An unread message is shown this long after its row was selected. Each new selection restarts the
// wait, so quick moves through the list show only the row where they stop.
constexpr int DeselectMs = 250;
// The stretched name or message column never shrinks below this width.
constexpr int SmallestColumn = 100;
constexpr int UserPaneWidth = 160;
constexpr int ListsHeight = 220;
// The window has no page of its own: the quick messages' page tells how to read them here.
const char* const HelpTopic = "HCI_HOWTOQM";

// The users list's first row stands for the unread view. It carries UnreadUid as its data, and the
// sort keeps it at the top.
const char* const UnreadCaption = "Unread Messages";
const char* const UnreadUid = "0";
const char* const Section = "MessageCenter";
const char* const SelectUserFirst = "Please select a user first";
// Put before the quoted text in a reply, with CRLF line ends.
const char* const YouWrote = "\r\n\r\nYou Wrote:\r\n";

// Tags for the menu items, popup items and tool buttons; OnMenuCommand switches on them.
enum Command : int {
    cmdDeleteUnsaved = 101,
    cmdSaveAll = 102,
    cmdClose = 103,
    cmdDeleteRead = 104,
    cmdPlay = 201,
    cmdStop = 202,
    cmdReply = 203,
    cmdDelete = 204,
    cmdSave = 205,
    cmdForward = 206,
    cmdCall = 301,
    cmdAddPal = 302,
    cmdIgnoreList = 303,
    cmdViewProfile = 304,
    cmdUserDetails = 305,
    cmdShowDirectory = 401,
    cmdPanic = 911,
};

// lvUnread's and lvMsg's columns.
enum UnreadColumn : int { ucName = 0, ucReceived = 1 };
// Together with UnreadColumn, these name the column numbers used by ResizeColumns and the caption
// reads.
enum MessageColumn : int { mcSentReceived = 0, mcMessage = 1, mcReceived = 2 };

// Each entry's name is how BuildCommandBar finds its button afterwards, and its tag is the command
// OnMenuCommand runs for it.
const std::vector<FormControls::CommandTool> Buttons = {
    {"btnShowDir", "Show/Hide Directory", cmdShowDirectory, QColor(60, 160, 200), "D"},
    {"btnProfile", "Get User's Profile", cmdViewProfile, QColor(60, 120, 200), "P"},
    {"btnReply", "Reply To message", cmdReply, QColor(240, 200, 40), "R"},
    {"btnAddPal", "Add Pal", cmdAddPal, QColor(40, 160, 60), "+"},
    {"btnPlay", "Play Message", cmdPlay, QColor(40, 140, 90), ">"},
    {"btnCall", "Call", cmdCall, QColor(40, 160, 60), "C"},
    {"btnDeleteMessage", "Delete Selected Message(s)", cmdDelete, QColor(200, 80, 60), "X"},
    {"btnSaveMessage", "Save Message", cmdSave, QColor(100, 100, 200), "S"},
    {"btnStop", "Stop Message", cmdStop, QColor(120, 120, 120), "#"},
    {"miPanic", "Panic Button", cmdPanic, QColor(220, 30, 30), "!"},
};

// Ctrl+A belongs to the key rules (select all), so "&Add Pal" has no shortcut of its own.
const std::vector<FormControls::CommandMenu>& Menus() {
    // Built once, on the first call.
    static const std::vector<FormControls::CommandMenu> menus = {
        {"",
         "&File",
         {{"miDeleteUnsaved", "&Delete all Unsaved Messages", cmdDeleteUnsaved,
           QKeySequence(Qt::ALT | Qt::Key_D), false},
          {"miDeleteRead", "Delete All Read/Replied/Forwarded Messages...", cmdDeleteRead, {}, false},
          {"miSaveAll", "&Save all messages", cmdSaveAll, {}, false},
          {"miClose", "&Close", cmdClose, {}, true}}},
        {"",
         "&Message",
         {{"miSave", "S&ave", cmdSave, QKeySequence(Qt::CTRL | Qt::Key_S), true},
          {"miPlay", "&Play", cmdPlay, QKeySequence(Qt::CTRL | Qt::Key_P), false},
          {"miStop", "&Stop", cmdStop, {}, false},
          {"miReply", "&Reply...", cmdReply, QKeySequence(Qt::CTRL | Qt::Key_R), true},
          {"miForward", "&Forward...", cmdForward, {}, true},
          {"miDelete", "&Delete", cmdDelete, QKeySequence(Qt::CTRL | Qt::Key_D), true}}},
        {"",
         "&User",
         {{"miCall", "&Call", cmdCall, QKeySequence(Qt::Key_F3), true},
          {"miAddPal", "&Add Pal", cmdAddPal, {}, true},
          {"miViewProfile", "&View User Profile...", cmdViewProfile, QKeySequence(Qt::Key_F4), true},
          {"miIgnoreList", "Show User &Ignore List...", cmdIgnoreList, QKeySequence(Qt::CTRL | Qt::Key_I),
           true}}},
    };
    return menus;
}

std::vector<QIcon> userImages() {
    return {DirectoryImages::Icon(QColor(250, 210, 40), "@"),
            DirectoryImages::Icon(QColor(60, 120, 200), "U"),
            DirectoryImages::Icon(QColor(200, 40, 40), "I")};
}

// By read state; 0 is not a state.
std::vector<QIcon> stateImages() {
    return {QIcon(),
            DirectoryImages::Icon(QColor(250, 210, 40), "N"),
            DirectoryImages::Icon(QColor(150, 150, 150), "R"),
            DirectoryImages::Icon(QColor(40, 160, 60), "A"),
            DirectoryImages::Icon(QColor(100, 100, 200), "F"),
            DirectoryImages::Icon(QColor(60, 160, 200), "S")};
}

std::vector<QIcon> messageImages() {
    return {DirectoryImages::Icon(QColor(60, 120, 200), "R"),
            DirectoryImages::Icon(QColor(40, 160, 60), "S")};
}

// Every list gets multi-select, read-only cells and a custom context menu that BuildPopups
// connects.
vcl::ListView* newList(QWidget* Parent, const char* Name) {
    auto* list = new vcl::ListView(Parent);
    list->setObjectName(Name);
    list->SetMultiSelect(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// The row's stored data as a string: a user's uid or a message's id. A null row gives an empty
// string.
std::string dataOf(const QTreeWidgetItem* Row) {
    return Row ? vcl::ListView::Data(Row).toString().toStdString() : std::string();
}

// The selected rows in list order (selectedItems() keeps the order of selecting).
std::vector<QTreeWidgetItem*> selectedInOrder(const vcl::ListView* List) {
    // Pairs each row with its index and sorts them; selecting row 5 and then row 2 yields [2, 5].
    std::vector<std::pair<int, QTreeWidgetItem*>> rows;
    for (QTreeWidgetItem* row : List->selectedItems())
        rows.emplace_back(List->indexOfTopLevelItem(row), row);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QTreeWidgetItem*> out;
    out.reserve(rows.size());
    for (const auto& [index, row] : rows)
        out.push_back(row);
    return out;
}

QTreeWidgetItem* firstSelected(const vcl::ListView* List) {
    const std::vector<QTreeWidgetItem*> rows = selectedInOrder(List);
    return rows.empty() ? nullptr : rows.front();
}

// Row becomes the only selected row and the current one.
void selectOnly(vcl::ListView* List, QTreeWidgetItem* Row) {
    // ClearAndSelect drops every other selected row, and selecting the row fires the list's
    // OnSelectItem.
    List->setCurrentItem(Row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void inform(QWidget* Owner, const std::string& Text) {
    KAVIOglobal::SkinMessageBox("", Text, vcl::mbOK, KAVIOglobal::mtInformation, Owner);
}

std::string iniFile() {
    return Settings ? Settings->IniFile : std::string();
}

std::string trimmed(const std::string& Text) {
    return QString::fromStdString(Text).trimmed().toStdString();
}

} // namespace

// Qt::Window makes this a top-level window even though it has a parent.
TfrmMessageCenter::TfrmMessageCenter(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmMessageCenter");
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(ClientWidth, ClientHeight);
    // Falls back to "KAVIO" as the product name when Settings is null.
    setWindowTitle(QString::fromStdString((Settings ? Settings->ProductName : std::string("KAVIO")) +
                                          " Message Center"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(BuildCommandBar());
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("splMessages");
    split->setChildrenCollapsible(false);
    // A row rather than a splitter: the users' panel folds to its caption and the lists take
    // the room.
    auto* lists = new QWidget(split);
    lists->setObjectName("pnlLists");
    auto* row = new QHBoxLayout(lists);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(BuildUserPane());
    row->addWidget(BuildMessagePane(), 1);
    split->addWidget(lists);
    auto* viewerHost = new QWidget(split);
    viewerHost->setObjectName("pnlViewer");
    split->addWidget(viewerHost);
    split->setStretchFactor(1, 1);
    split->setSizes({ListsHeight, ClientHeight - ListsHeight});
    layout->addWidget(split, 1);
    // Must come after the panes are built, because it connects to lvUsers, lvUnread and lvMsg.
    BuildPopups();

    timerDeselect = new QTimer(this);
    timerDeselect->setObjectName("timerDeselect");
    timerDeselect->setInterval(DeselectMs);
    // Repeating, but timerDeselectTimer stops it on its first tick. start() on a running timer
    // restarts the wait.
    timerDeselect->setSingleShot(false);
    connect(timerDeselect, &QTimer::timeout, this, &TfrmMessageCenter::timerDeselectTimer);

    lblMsgCount->clear();
    CreateViewer(viewerHost);
    // chkRefuse may be null; every use below checks it first.
    if (chkRefuse)
        connect(chkRefuse, &QCheckBox::clicked, this, [this] { chkRefuseClick(); });
    // Installed last because the hook reaches only the widgets that exist at this moment.
    InstallKeyPreview();
    FormControls::HelpKey(this, HelpTopic);
}

TfrmMessageCenter::~TfrmMessageCenter() {
    // Stopped first so no tick arrives while the window is being destroyed. The position is saved
    // for RestoreFormPosition on the next first show.
    timerDeselect->stop();
    KWFormUtils::SaveFormPosition(this);
}

// ---- building ----

QAction* TfrmMessageCenter::AddCommand(QMenu* Menu, const char* Name, const QString& Caption, int Tag) {
    // Popup items route through OnMenuCommand, just like the menu bar and tool bar.
    return FormControls::AddCommand(Menu, Name, Caption, Tag,
                                    [this](int Command) { OnMenuCommand(Command); });
}

QWidget* TfrmMessageCenter::BuildCommandBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlToolBar");
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menuBar = new QMenuBar(bar);
    menuBar->setObjectName("mnuMessageCenter");
    FormControls::AddCommandMenus(menuBar, Menus(), [this](int Tag) { OnMenuCommand(Tag); });
    // The menu fields are looked up by the object names given in Menus().
    auto action = [menuBar](const char* Name) { return menuBar->findChild<QAction*>(Name); };
    miDeleteUnsaved = action("miDeleteUnsaved");
    miSaveAll = action("miSaveAll");
    miClose = action("miClose");
    miDeleteRead = action("miDeleteRead");
    miPlay = action("miPlay");
    miStop = action("miStop");
    miReply = action("miReply");
    miDelete = action("miDelete");
    miSave = action("miSave");
    miForward = action("miForward");
    miCall = action("miCall");
    miAddPal = action("miAddPal");
    miIgnoreList = action("miIgnoreList");
    miViewProfile = action("miViewProfile");
    layout->addWidget(menuBar);

    auto* tools = new QWidget(bar);
    tools->setObjectName("tbMessageCenter");
    FormControls::AddCommandTools(tools, Buttons, [this](int Tag) { OnMenuCommand(Tag); })->addStretch(1);
    // All but the first and the last wait for a selection.
    for (QToolButton* button : tools->findChildren<QToolButton*>()) {
        const int tag = vcl::tag(button);
        button->setEnabled(tag == cmdShowDirectory || tag == cmdPanic);
    }
    auto button = [tools](const char* Name) { return tools->findChild<QToolButton*>(Name); };
    btnShowDir = button("btnShowDir");
    btnProfile = button("btnProfile");
    btnReply = button("btnReply");
    btnAddPal = button("btnAddPal");
    btnPlay = button("btnPlay");
    btnCall = button("btnCall");
    btnDeleteMessage = button("btnDeleteMessage");
    btnSaveMessage = button("btnSaveMessage");
    btnStop = button("btnStop");
    miPanic = button("miPanic");
    layout->addWidget(tools);
    return bar;
}

QWidget* TfrmMessageCenter::BuildUserPane() {
    // A panel shown sideways that can fold down to its caption. Folding it is kept in step with
    // chkShowSavedMsgs.
    pnlUserListHost = new vcl::RollPanel("Users", this);
    pnlUserListHost->setObjectName("pnlUserListHost");
    pnlUserListHost->setSideways(true);
    auto* column = new QVBoxLayout(pnlUserListHost->content());
    column->setContentsMargins(0, 0, 0, 0);
    lvUsers = newList(pnlUserListHost->content(), "lvUsers");
    lvUsers->AddColumn("Name", UserPaneWidth);
    lvUsers->setMinimumWidth(UserPaneWidth);
    lvUsers->SetSmallImages(userImages());
    // The unread row always sorts first, and the other rows compare by name ignoring case, so
    // "bob" comes before "Carol".
    lvUsers->SetCompare([](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int) {
        const bool aUnread = a->text(0) == UnreadCaption;
        const bool bUnread = b->text(0) == UnreadCaption;
        if (aUnread || bUnread)
            return aUnread == bUnread ? 0 : (aUnread ? -1 : 1);
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive);
    });
    lvUsers->setSortingEnabled(true);
    lvUsers->sortByColumn(0, Qt::AscendingOrder);
    column->addWidget(lvUsers, 1);
    chkShowSentMessages = new QCheckBox("Show Sent", pnlUserListHost->content());
    chkShowSentMessages->setObjectName("chkShowSentMessages");
    column->addWidget(chkShowSentMessages);

    lvUsers->OnSelectItem = [this](QTreeWidgetItem* Row, bool Selected) { lvUsersSelectItem(Row, Selected); };
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, [this] {
        QTreeWidgetItem* row = SelectedUserRow();
        // Double-clicking the unread row, always at index 0, writes nothing.
        if (row && lvUsers->indexOfTopLevelItem(row) != 0)
            WriteMessage();
    });
    connect(chkShowSentMessages, &QCheckBox::clicked, this, [this] { ShowUserView(); });
    pnlUserListHost->OnRolled = [this] { pnlUserListHostRolled(); };
    return pnlUserListHost;
}

QWidget* TfrmMessageCenter::BuildMessagePane() {
    auto* pane = new QWidget(this);
    pane->setObjectName("pnlMessages");
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    lblMsgCount = new QLabel(pane);
    lblMsgCount->setObjectName("lblMsgCount");
    chkShowSavedMsgs = new QCheckBox("Show Saved Messages", pane);
    chkShowSavedMsgs->setObjectName("chkShowSavedMsgs");
    top->addWidget(lblMsgCount, 1);
    top->addWidget(chkShowSavedMsgs);
    column->addLayout(top);

    lvUnread = newList(pane, "lvUnread");
    lvUnread->AddColumn("Name", 200);
    lvUnread->AddColumn("Received", 219);
    lvUnread->SetSmallImages(stateImages());
    column->addWidget(lvUnread, 1);
    lvMsg = newList(pane, "lvMsg");
    lvMsg->AddColumn("S/R", 35);
    lvMsg->AddColumn("Message", 184);
    lvMsg->AddColumn("Received", 200);
    lvMsg->SetSmallImages(messageImages());
    // The window starts in the unread view; ShowUserView swaps which list is visible.
    lvMsg->hide();
    column->addWidget(lvMsg, 1);

    lvUnread->OnSelectItem = [this](QTreeWidgetItem*, bool Selected) { lvUnreadSelectItem(Selected); };
    lvMsg->OnSelectItem = [this](QTreeWidgetItem*, bool Selected) { lvMsgSelectItem(Selected); };
    connect(chkShowSavedMsgs, &QCheckBox::clicked, this, [this] { chkShowSavedMsgsClick(); });
    for (vcl::ListView* list : {lvUnread, lvMsg}) {
        // Stretching is off because ResizeColumns sizes the wide column itself whenever the
        // viewport resizes.
        list->header()->setStretchLastSection(false);
        // Returning false lets the resize still reach the viewport.
        TEventHook::Install(list->viewport(), [this](QEvent* Event) {
            if (Event->type() == QEvent::Resize)
                ResizeColumns();
            return false;
        });
    }
    return pane;
}

void TfrmMessageCenter::BuildPopups() {
    pumUsers = new QMenu(this);
    pumUsers->setObjectName("pumUsers");
    miWriteMessage = pumUsers->addAction("Write Message...");
    miWriteMessage->setObjectName("pumUsers_WriteMessage");
    connect(miWriteMessage, &QAction::triggered, this, [this] { WriteMessage(); });
    miDeleteUser = pumUsers->addAction("Delete User...");
    miDeleteUser->setObjectName("pumUsers_DeleteUser");
    connect(miDeleteUser, &QAction::triggered, this, [this] { DeleteUsers(); });
    miUserDetails = AddCommand(pumUsers, "pumUsers_UserDetails", "View User Details...", cmdUserDetails);
    miUserProfile = AddCommand(pumUsers, "pumUsers_UserProfile", "View User Profile...", cmdViewProfile);

    pumMessages = new QMenu(this);
    pumMessages->setObjectName("pumMessages");
    miPopupReply = AddCommand(pumMessages, "pumMessages_Reply", "Reply...", cmdReply);
    miPopupForward = AddCommand(pumMessages, "pumMessages_Forward", "Forward...", cmdForward);
    pumMessages->addSeparator();
    miPopupDetails =
        AddCommand(pumMessages, "pumMessages_UserDetails", "View User Details...", cmdUserDetails);
    miPopupProfile =
        AddCommand(pumMessages, "pumMessages_UserProfile", "View User Profile...", cmdViewProfile);

    // Item states are recomputed from the current selection each time a popup opens.
    connect(pumUsers, &QMenu::aboutToShow, this, &TfrmMessageCenter::EnableUsersPopup);
    connect(pumMessages, &QMenu::aboutToShow, this, &TfrmMessageCenter::EnableMessagesPopup);
    connect(lvUsers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pumUsers->popup(lvUsers->viewport()->mapToGlobal(At)); });
    for (vcl::ListView* list : {lvUnread, lvMsg})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& At) { pumMessages->popup(list->viewport()->mapToGlobal(At)); });
}

// The window sees every key first: the first of its widgets that a key reaches hands it over.
void TfrmMessageCenter::InstallKeyPreview() {
    // A key release that no widget takes goes up to each parent in turn: one panic check each.
    auto lastRelease = std::make_shared<std::pair<const QEvent*, quint64>>(nullptr, 0);
    // lastRelease is shared through a shared_ptr by every installed copy of this hook, so all of
    // them remember the same last release.
    auto hook = [this, lastRelease](QEvent* Event) {
        if (Event->type() == QEvent::KeyPress)
            return PreviewKey(static_cast<QKeyEvent*>(Event));
        if (Event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(Event);
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            // Keeps these keys from a focused widget's own shortcuts so the key rules get them.
            if (key->key() == Qt::Key_Delete || (ctrl && key->key() == Qt::Key_A)) {
                // Accepting the override makes Qt deliver the key as a KeyPress instead of
                // triggering a shortcut; returning true stops the widget's own override handling.
                key->accept();
                return true;
            }
        }
        if (Event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(Event);
            const std::pair<const QEvent*, quint64> seen(Event, key->timestamp());
            // The same event pointer and timestamp means the same release passing up to a parent.
            // The timestamp tells apart a later event that happens to reuse the address.
            if (seen != *lastRelease) {
                *lastRelease = seen;
                // Only the first sighting of each release reaches the main form's panic key.
                if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
                    main->HandlePanicKey(key->key(), key->modifiers());
            }
        }
        return false;
    };
    TEventHook::Install(this, hook);
    // findChildren searches recursively, so every descendant widget gets the hook.
    for (QWidget* child : findChildren<QWidget*>())
        TEventHook::Install(child, hook);
}

// Delete removes the selected messages whatever widget has focus. Ctrl+A selects all of the body
// text when memoBody has focus, and otherwise every row of the visible list. Returning true stops
// the key from reaching its receiver.
bool TfrmMessageCenter::PreviewKey(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    if (ctrl && e->key() == Qt::Key_A) {
        // memoBody may be null.
        if (memoBody && focusWidget() == memoBody)
            memoBody->selectAll();
        else
            SelectAllMessages();
        return true;
    }
    return false;
}

void TfrmMessageCenter::keyPressEvent(QKeyEvent* e) {
    // Keys that reach the window itself get the same rules.
    if (!PreviewKey(e))
        QWidget::keyPressEvent(e);
}

void TfrmMessageCenter::keyReleaseEvent(QKeyEvent* e) {
    // The key preview has passed it to the panic key.
    QWidget::keyReleaseEvent(e);
}

// ---- life cycle ----

void TfrmMessageCenter::showEvent(QShowEvent* e) {
    // Only on the first show: restore the saved position, or, failing that, centre on the main
    // form's monitor.
    if (!FShownOnce) {
        FShownOnce = true;
        if (!KWFormUtils::RestoreFormPosition(this, true, false))
            KWFormUtils::CenterFormOnMonitorOf(this, TfrmKAV2Main::Current());
    }
    QWidget::showEvent(e);
    // FirstActivation runs from whichever comes first, show or activation; FFirstActivation makes
    // it run once.
    if (FFirstActivation)
        FirstActivation();
}

bool TfrmMessageCenter::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && FFirstActivation)
        FirstActivation();
    return QWidget::event(e);
}

// Rebuilds the lists, then applies the saved check box states. setChecked does not emit clicked,
// so the handlers are called directly. ShowUserView is called only when the Show Sent state
// actually changes.
void TfrmMessageCenter::FirstActivation() {
    FFirstActivation = false;
    ReloadUsers();
    const std::string ini = iniFile();
    const bool showSent = KWIni::ReadBool(ini, Section, "ShowSent", false);
    if (chkShowSentMessages->isChecked() != showSent) {
        chkShowSentMessages->setChecked(showSent);
        ShowUserView();
    }
    chkShowSavedMsgs->setChecked(KWIni::ReadBool(ini, Section, "ShowSaved", false));
    chkShowSavedMsgsClick();
}

bool TfrmMessageCenter::ProgramExiting() const {
    const TfrmKAV2Main* main = TfrmKAV2Main::Current();
    // True when the main form is closing the message center or is closing itself.
    return main && (main->ClosingMessageCenter || main->IsClosing());
}

void TfrmMessageCenter::closeEvent(QCloseEvent* e) {
    // Ignored by default: Qt never closes the window itself. It is either hidden or freed by the
    // main form below.
    e->ignore();
    // When ProgramExiting is true, main is non-null, so the calls after the early return can use
    // it.
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!ProgramExiting()) {
        // Only hidden while the program runs on.
        if (main && main->FMessageCenter == this)
            main->ShowMessageCenter(false);
        else
            hide();
        return;
    }
    FCloseCancelled = false;
    // Asks only when nagging is on, unread rows exist and the main form is not in panic mode.
    const bool ask =
        !(Settings && Settings->NoNagMC) && lvUnread->topLevelItemCount() > 0 && main->PanicMode == 0;
    if (ask) {
        switch (TfrmIssues::Execute()) {
        case TfrmIssues::Cancel:
            // FCloseCancelled tells the main form that the user refused the close.
            FCloseCancelled = true;
            return;
        case TfrmIssues::Save:
            OnMenuCommand(cmdSaveAll);
            break;
        case TfrmIssues::Discard:
            OnMenuCommand(cmdDeleteUnsaved);
            break;
        default:
            break;
        }
    }
    const std::string ini = iniFile();
    KWIni::WriteBool(ini, Section, "ShowSaved", chkShowSavedMsgs->isChecked());
    KWIni::WriteBool(ini, Section, "ShowSent", chkShowSentMessages->isChecked());
    // The check box states are written before the main form frees the window.
    main->FreeMessageCenter();
}

// ---- commands ----

void TfrmMessageCenter::OnMenuCommand(int Tag) {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    switch (Tag) {
    case cmdDeleteUnsaved: {
        {
            // The bulk-selection scope ends before DeleteSelected runs.
            vcl::ListView::BulkSelection bulk(*lvUnread);
            lvUnread->selectAll();
        }
        DeleteSelected();
        break;
    }
    case cmdSaveAll: {
        {
            vcl::ListView::BulkSelection bulk(*lvUnread);
            lvUnread->selectAll();
        }
        SaveSelected();
        break;
    }
    case cmdClose:
        close();
        break;
    // Only Yes goes on; No and Cancel do nothing.
    case cmdDeleteRead: {
        const int answer = KAVIOglobal::SkinMessageBox(
            "", "Are you sure you wish to Delete all unsaved messages that have been Read?",
            vcl::mbYes | vcl::mbNo | vcl::mbCancel, KAVIOglobal::mtConfirmation, this);
        if (answer != vcl::mrYes)
            break;
        {
            vcl::ListView::BulkSelection bulk(*lvUnread);
            lvUnread->clearSelection();
            for (int i = 0; i < lvUnread->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = lvUnread->topLevelItem(i);
                // An unread row's image index is its read state.
                const int state = vcl::ListView::ImageIndex(row);
                if (state == RowRead || state == RowReplied || state == RowForwarded)
                    row->setSelected(true);
            }
        }
        DeleteSelected();
        break;
    }
    case cmdPlay:
        PlayMessage(false);
        break;
    case cmdStop:
        StopMessage();
        break;
    case cmdReply:
        Reply();
        break;
    case cmdDelete:
        DeleteSelected();
        break;
    case cmdSave:
        SaveSelected();
        break;
    case cmdForward:
        Forward();
        break;
    case cmdCall:
        CallSender();
        break;
    case cmdAddPal:
        if (PalMan)
            PalMan->AddPal(GetSelectedUid());
        break;
    case cmdIgnoreList:
        KAVIOWinMan::ShowIgnoreList();
        break;
    case cmdViewProfile: {
        std::string uid = UnreadUid;
        // With no message selected, uid stays UnreadUid, which leads to the "select a user"
        // prompt.
        if (!lvUnread->selectedItems().isEmpty() || !lvMsg->selectedItems().isEmpty())
            uid = GetSelectedUid();
        if (!uid.empty() && uid != UnreadUid)
            KAVIOWinMan::ShowProfile(uid);
        else
            inform(this, SelectUserFirst);
        break;
    }
    case cmdUserDetails: {
        const std::string uid = GetSelectedUid();
        std::string location, comment, name;
        if (ConMan && ConMan->GetUserInfo(uid, location, comment, name))
            TfrmUserDetails::ShowDetails(name, location, comment, uid, Settings && Settings->ReuseProfile);
        break;
    }
    case cmdShowDirectory:
        if (main)
            main->ShowDirectory(true);
        break;
    case cmdPanic:
        if (main)
            main->Panic(Settings ? Settings->PanicType : TfrmKAV2Main::PanicMinimize);
        break;
    default:
        // Any unknown tag is reported with its number.
        inform(this, std::to_string(Tag) + " - menu action not implemented yet");
        break;
    }
}

// ---- users ----

void TfrmMessageCenter::ReloadUsers() {
    // Rows are added only while FAddingUsers is set: first the unread row, then whatever
    // EnumerateUsers passes back through AddUser. Selecting the first row then refreshes the view.
    lvUsers->clear();
    lvUnread->clear();
    FUnreadRows.clear();
    FAddingUsers = true;
    AddUser(UnreadCaption, UnreadUid);
    if (UserMan)
        UserMan->EnumerateUsers();
    FAddingUsers = false;
    SelectFirstUserRow();
}

void TfrmMessageCenter::AddUser(const std::string& Name, const std::string& UID) {
    const bool unreadEntry = UID == UnreadUid;
    std::string caption = Name;
    // A real user named like the unread row gets a leading "*", so the sort does not put it first.
    if (!unreadEntry && caption == UnreadCaption)
        caption = std::string("*") + UnreadCaption;
    // Outside ReloadUsers, no row is added.
    if (!FAddingUsers)
        return;
    // A blank or all-space name is shown as "Anonymous" in quotes.
    if (trimmed(caption).empty())
        caption = "\"Anonymous\"";
    int image = UserImageUser;
    if (unreadEntry)
        image = UserImageUnread;
    else if (UserMan && UserMan->IsIgnored(UID))
        image = UserImageIgnored;
    lvUsers->AddItem({QString::fromStdString(caption)}, image, QString::fromStdString(UID));
}

void TfrmMessageCenter::SelectFirstUserRow() {
    if (QTreeWidgetItem* first = lvUsers->topLevelItem(0))
        selectOnly(lvUsers, first);
}

QTreeWidgetItem* TfrmMessageCenter::SelectedUserRow() const {
    return firstSelected(lvUsers);
}

void TfrmMessageCenter::lvUsersSelectItem(QTreeWidgetItem* Row, bool Selected) {
    if (!Selected)
        return;
    // Remembered so that IsUnreadView and GetSelectedUid still work when nothing is selected.
    FLastUserIndex = lvUsers->indexOfTopLevelItem(Row);
    // Picking the unread row empties both the list and FUnreadRows. AddUnread skips known IDs, so
    // this lets ListUnreadMessages refill the list.
    if (vcl::ListView::ImageIndex(Row) == UserImageUnread) {
        lvUnread->clear();
        FUnreadRows.clear();
    }
    ShowUserView();
    UpdateCommands();
}

bool TfrmMessageCenter::IsUnreadView() const {
    if (const QTreeWidgetItem* row = SelectedUserRow())
        return vcl::ListView::ImageIndex(row) == UserImageUnread;
    // With no user selected, the last selected index decides, and 0 is the unread row.
    return FLastUserIndex == 0;
}

std::string TfrmMessageCenter::GetSelectedUid() const {
    // In the unread view, the uid is the first selected message's sender, as told by ConMan.
    // Otherwise it is the selected user row's data, or the last selected row's data.
    if (IsUnreadView()) {
        const QTreeWidgetItem* row = firstSelected(lvUnread);
        return row && ConMan ? ConMan->GetMessageSenderUid(dataOf(row)) : std::string();
    }
    const QTreeWidgetItem* row = SelectedUserRow();
    if (!row)
        row = lvUsers->topLevelItem(FLastUserIndex);
    return dataOf(row);
}

std::string TfrmMessageCenter::GetSelectedMessageId() const {
    return dataOf(firstSelected(VisibleList()));
}

std::string TfrmMessageCenter::GetSelectedUserName() const {
    // isVisibleTo(this) judges visibility relative to the window, so it works even while the
    // window is hidden.
    if (lvUnread->isVisibleTo(this)) {
        const QTreeWidgetItem* row = firstSelected(lvUnread);
        if (!row)
            return {};
        const std::string caption = row->text(ucName).toStdString();
        const size_t at = caption.find('@');
        // The part before '@': "ann@home" gives "ann". A missing '@' or one at the start gives an
        // empty name.
        return at != std::string::npos && at >= 1 ? caption.substr(0, at) : std::string();
    }
    const QTreeWidgetItem* row = SelectedUserRow();
    return row ? row->text(0).toStdString() : std::string();
}

vcl::ListView* TfrmMessageCenter::VisibleList() const {
    return lvUnread->isVisibleTo(this) ? lvUnread : lvMsg;
}

void TfrmMessageCenter::ShowUserView() {
    const bool unread = IsUnreadView();
    // These whole-list file commands apply only to the unread view.
    for (QAction* item : {miDeleteUnsaved, miDeleteRead, miSaveAll})
        item->setEnabled(unread);
    if (unread) {
        lvMsg->hide();
        lvUnread->show();
        if (ConMan)
            ConMan->ListUnreadMessages();
    } else {
        lvMsg->clear();
        lvUnread->hide();
        lvMsg->show();
        if (ConMan)
            ConMan->GetMessagesForUser(GetSelectedUid());
    }
    UpdateRefuseBox();
    UpdateCommands();
}

void TfrmMessageCenter::AddUnread(const TkavioMessageItem& Item) {
    const QString caption = QString::fromStdString(Item.UserName + "@" + Item.Location);
    // A known ID only replaces a placeholder caption that contains "<<unknown>>"; otherwise the
    // duplicate is ignored.
    if (auto known = FUnreadRows.find(Item.ID); known != FUnreadRows.end()) {
        if (known->second->text(ucName).contains("<<unknown>>"))
            known->second->setText(ucName, caption);
        return;
    }
    QString date;
    const bool localTime = ConMan && ConMan->Inbox && ConMan->Inbox->UseLocalTime;
    // Local time is converted to milliseconds since the epoch and shown in the locale's short
    // format; otherwise the original date text is used.
    if (localTime) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Item.DateLocal.time_since_epoch());
        date = QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms.count()), QLocale::ShortFormat);
    } else {
        date = QString::fromStdString(Item.OriginalDate);
    }
    // The entry at hand is the index's: its read state is the row's.
    const int state =
        Item.ReadState >= RowNew && Item.ReadState <= RowOnServer ? int(Item.ReadState) : int(RowNew);
    QTreeWidgetItem* row = lvUnread->AddItem({caption, date}, state, QString::fromStdString(Item.ID));
    FUnreadRows.emplace(Item.ID, row);
    UpdateCountLabel();
}

void TfrmMessageCenter::AddMessageRow(const std::string& Body, const std::string& Date,
                                      const std::string& MessageId, bool Sent) {
    // Sent messages are listed only while Show Sent is checked.
    if (Sent && !chkShowSentMessages->isChecked())
        return;
    TkavioMessageBody body;
    body.SetRaw(Body);
    // The first column stays empty; the image shows whether the message was sent or received.
    lvMsg->AddItem({QString(), QString::fromStdString(body.ShortText()), QString::fromStdString(Date)},
                   Sent ? MessageSent : MessageReceived, QString::fromStdString(MessageId));
}

// A State of -1 only copies the stored read state into the icon. Any other value is also stored,
// and the inbox is marked changed. A message not found in the inbox shows RowNew, and nothing is
// stored.
void TfrmMessageCenter::SetRowState(QTreeWidgetItem* Row, const std::string& MessageId, int State) {
    TkavioMessageItem* entry =
        ConMan && ConMan->Inbox ? ConMan->Inbox->Messages.FindByID(MessageId) : nullptr;
    vcl::ListView* list = qobject_cast<vcl::ListView*>(Row->treeWidget());
    int image = RowNew;
    if (entry)
        image = State == -1 ? int(entry->ReadState) : State;
    if (entry && State != -1) {
        entry->SetReadState(State);
        ConMan->Inbox->Changed();
    }
    if (list)
        list->SetImageIndex(Row, image);
}

void TfrmMessageCenter::MessageListDone() {
    if (IsUnreadView()) {
        // The unread view keeps an existing selection; the message view always selects its first
        // row.
        if (lvUnread->topLevelItemCount() > 0 && lvUnread->selectedItems().isEmpty())
            selectOnly(lvUnread, lvUnread->topLevelItem(0));
    } else if (lvMsg->topLevelItemCount() > 0) {
        selectOnly(lvMsg, lvMsg->topLevelItem(0));
    }
    UpdateCountLabel();
    UpdateCommands();
}

void TfrmMessageCenter::UpdateCountLabel() {
    lblMsgCount->setText(QString::number(VisibleList()->topLevelItemCount()) + " Messages");
}

// One-row commands need exactly one selected row, and Delete needs any selection. Save works only
// in the unread view. Add Pal is refused for messages still on the server. Each menu item copies
// its tool button's state.
void TfrmMessageCenter::UpdateCommands() {
    bool any = false;
    bool one = false;
    bool onServer = false;
    if (IsUnreadView()) {
        const QList<QTreeWidgetItem*> rows = lvUnread->selectedItems();
        any = !rows.isEmpty();
        one = rows.size() == 1;
        onServer = one && vcl::ListView::ImageIndex(rows.front()) == RowOnServer;
    } else {
        const int count = static_cast<int>(lvMsg->selectedItems().size());
        any = count > 0;
        one = count == 1;
    }
    btnReply->setEnabled(one);
    btnProfile->setEnabled(one);
    btnCall->setEnabled(one);
    if (chkRefuse)
        chkRefuse->setEnabled(one);
    btnDeleteMessage->setEnabled(any);
    btnSaveMessage->setEnabled(any && IsUnreadView());
    btnAddPal->setEnabled(one && !onServer);
    btnPlay->setVisible(true);
    btnStop->setVisible(true);
    btnStop->setEnabled(false);
    miReply->setEnabled(btnReply->isEnabled());
    miSave->setEnabled(btnSaveMessage->isEnabled());
    miDelete->setEnabled(btnDeleteMessage->isEnabled());
    miCall->setEnabled(btnCall->isEnabled());
    miViewProfile->setEnabled(btnCall->isEnabled());
    miPlay->setEnabled(btnPlay->isEnabled());
    miStop->setEnabled(btnStop->isEnabled());
    miAddPal->setEnabled(btnAddPal->isEnabled());
    if (!any)
        ClearView();
}

void TfrmMessageCenter::UpdateRefuseBox() {
    if (!chkRefuse)
        return;
    const std::string uid = GetSelectedUid();
    // The flags make chkRefuseClick ignore anything that happens while the box is set from the
    // data.
    FSuppressRefuse = true;
    // Checked only for a real user whom UserMan lists as ignored.
    chkRefuse->setChecked(!uid.empty() && uid != UnreadUid && UserMan && UserMan->IsIgnored(uid));
    FSuppressRefuse = false;
}

// ---- the lists' events ----

void TfrmMessageCenter::lvUnreadSelectItem(bool Selected) {
    // Each selection restarts the wait; three arrow-key steps within 250 ms show only the last
    // message.
    if (Selected)
        timerDeselect->start();
}

void TfrmMessageCenter::timerDeselectTimer() {
    timerDeselect->stop();
    // A QPointer becomes null if the window is deleted while the message is being shown.
    const QPointer<TfrmMessageCenter> alive(this);
    // A message is shown only when exactly one unread row is selected.
    if (lvUnread->selectedItems().size() == 1)
        ShowMessage();
    // Showing lets events run, which may close the window.
    if (alive)
        UpdateCommands();
}

void TfrmMessageCenter::lvMsgSelectItem(bool Selected) {
    if (Selected)
        ShowMessage();
    else
        UpdateCommands();
}

void TfrmMessageCenter::chkShowSavedMsgsClick() {
    // FSavedToggle stops this handler and pnlUserListHostRolled from calling each other, since
    // setRolled fires OnRolled.
    if (FSavedToggle)
        return;
    const bool show = chkShowSavedMsgs->isChecked();
    FSavedToggle = true;
    pnlUserListHost->setRolled(!show);
    FSavedToggle = false;
    if (!show) {
        // With saved messages hidden, the unread row is selected so the lists show unread mail.
        QTreeWidgetItem* first = lvUsers->topLevelItem(0);
        if (first && !lvUsers->selectedItems().contains(first))
            SelectFirstUserRow();
    }
}

void TfrmMessageCenter::pnlUserListHostRolled() {
    if (FSavedToggle)
        return;
    FSavedToggle = true;
    chkShowSavedMsgs->setChecked(!pnlUserListHost->Rolled());
    FSavedToggle = false;
    QTreeWidgetItem* first = lvUsers->topLevelItem(0);
    if (!chkShowSavedMsgs->isChecked() && first && !lvUsers->selectedItems().contains(first))
        SelectFirstUserRow();
}

void TfrmMessageCenter::chkRefuseClick() {
    // FSuppressRefuse covers changes made by code, and FRefuseBusy covers re-entry during
    // SetUserIgnored.
    if (FSuppressRefuse || FRefuseBusy)
        return;
    FRefuseBusy = true;
    // The ignore state changes only when some message is selected.
    if (!lvUnread->selectedItems().isEmpty() || !lvMsg->selectedItems().isEmpty())
        SetUserIgnored(GetSelectedUid(), chkRefuse->isChecked());
    FRefuseBusy = false;
}

void TfrmMessageCenter::EnableUsersPopup() {
    const std::vector<QTreeWidgetItem*> rows = selectedInOrder(lvUsers);
    // The unread row sorts first, so checking only the first selected row is enough to spot it.
    const bool unreadSelected = !rows.empty() && vcl::ListView::ImageIndex(rows.front()) == UserImageUnread;
    const bool oneUser = rows.size() == 1 && !unreadSelected;
    miWriteMessage->setEnabled(oneUser);
    miUserDetails->setEnabled(oneUser);
    miUserProfile->setEnabled(oneUser);
    miDeleteUser->setEnabled(!rows.empty() && !unreadSelected);
}

void TfrmMessageCenter::EnableMessagesPopup() {
    const QList<QTreeWidgetItem*> rows = VisibleList()->selectedItems();
    const bool one = rows.size() == 1;
    miPopupReply->setEnabled(one);
    miPopupDetails->setEnabled(one);
    miPopupProfile->setEnabled(one);
    // The menu bar's Forward item is also set here, each time this popup opens.
    miForward->setEnabled(one);
    miPopupForward->setEnabled(
        one && !(VisibleList() == lvUnread && vcl::ListView::ImageIndex(rows.front()) == RowOnServer));
}

void TfrmMessageCenter::ResizeColumns() {
    // The wide column takes whatever the other columns leave. For example, a viewport of 500 with
    // the 219-wide Received column gives 281, and anything under 100 becomes 100.
    lvUnread->setColumnWidth(
        ucName, std::max(SmallestColumn, lvUnread->viewport()->width() - lvUnread->columnWidth(ucReceived)));
    lvMsg->setColumnWidth(mcMessage, std::max(SmallestColumn, lvMsg->viewport()->width() -
                                                                  lvMsg->columnWidth(mcSentReceived) -
                                                                  lvMsg->columnWidth(mcReceived)));
}

void TfrmMessageCenter::SelectAllMessages() {
    vcl::ListView* list = VisibleList();
    {
        vcl::ListView::BulkSelection bulk(*list);
        list->selectAll();
    }
    list->setFocus();
    UpdateCommands();
}

// ---- message commands ----

void TfrmMessageCenter::DeleteSelected() {
    // Needs a user row selected, which gives a view, and ConMan.
    if (lvUsers->selectedItems().isEmpty() || !ConMan)
        return;
    const bool unread = IsUnreadView();
    vcl::ListView* list = unread ? lvUnread : lvMsg;
    const std::vector<QTreeWidgetItem*> rows = selectedInOrder(list);
    if (rows.empty())
        return;
    // The last selected row's index, taken before any row is deleted.
    const int lastSelected = list->indexOfTopLevelItem(rows.back());
    const std::string uid = unread ? std::string() : GetSelectedUid();
    int deleted = 0;
    timerDeselect->stop();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::string id = dataOf(*it);
        if (unread) {
            ConMan->DeleteUnsavedMessage(id);
            // Dropping the ID from FUnreadRows lets AddUnread list the message again later.
            FUnreadRows.erase(id);
        } else {
            ConMan->DeleteSavedMessage(uid, id);
        }
        // Deleting a QTreeWidgetItem removes it from its list.
        delete *it;
        ++deleted;
    }
    const int count = list->topLevelItemCount();
    if (count > 0) {
        // Selects the row that followed the last deleted one. For example, deleting rows 2, 3 and
        // 4 of 10 gives 4 + 1 - 3 = 2, the former row 5. The clamp keeps the index inside the
        // list.
        const int next = std::clamp(lastSelected + 1 - deleted, 0, count - 1);
        selectOnly(list, list->topLevelItem(next));
    } else {
        // An empty list leaves nothing to select, so the commands are disabled and the viewer is
        // cleared here.
        UpdateCommands();
    }
    UpdateCountLabel();
}

void TfrmMessageCenter::SaveSelected() {
    if (!ConMan)
        return;
    {
        vcl::ListView::BulkSelection bulk(*lvUnread);
        // Messages still on the server are deselected and so never saved.
        for (QTreeWidgetItem* row : lvUnread->selectedItems())
            if (vcl::ListView::ImageIndex(row) == RowOnServer)
                row->setSelected(false);
    }
    const std::vector<QTreeWidgetItem*> rows = selectedInOrder(lvUnread);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        ConMan->SaveMessage(dataOf(*it));
    if (!ProgramExiting())
        ReloadUsers();
}

void TfrmMessageCenter::SplitCaption(const QTreeWidgetItem* Row, std::string& Name, std::string& Location) {
    Name.clear();
    Location.clear();
    if (Row)
        KWStrings::SplitAt(Row->text(ucName).toStdString(), '@', Name, Location);
}

void TfrmMessageCenter::Reply() {
    // In a user's view, Reply just writes a new message to that user.
    if (!IsUnreadView()) {
        WriteMessage();
        return;
    }
    QTreeWidgetItem* row = firstSelected(lvUnread);
    if (!row)
        return;
    std::string name, location;
    SplitCaption(row, name, location);
    // Marks the row as replied before the compose window opens.
    SetRowState(row, dataOf(row), RowReplied);
    std::string text;
    const QString quoted = rvMessage ? rvMessage->selectedText() : QString();
    // Only the text selected in the viewer is quoted, after YouWrote.
    if (!quoted.isEmpty())
        text = YouWrote + quoted.toStdString();
    KAVIOWinMan::ComposeMessage(name, location, GetSelectedUid(), -1, text, "", this);
}

void TfrmMessageCenter::WriteMessage() {
    QTreeWidgetItem* row = SelectedUserRow();
    // The unread row has no user, so no message is written for it.
    if (!row || lvUsers->indexOfTopLevelItem(row) == 0)
        return;
    const std::string uid = dataOf(row);
    std::string name = row->text(0).toStdString();
    std::string location, comment;
    // GetUserInfo may replace the caption name with its own value.
    if (ConMan)
        ConMan->GetUserInfo(uid, location, comment, name);
    KAVIOWinMan::ComposeMessage(name, location, uid, -1, "", "", this);
}

void TfrmMessageCenter::Forward() {
    const std::string text = KWStrings::StripHTML(FLastText);
    const std::string id = GetSelectedMessageId();
    if (IsUnreadView()) {
        QTreeWidgetItem* row = firstSelected(lvUnread);
        // In the unread view there is no recipient: name and location are empty and the uid is
        // UnreadUid.
        KAVIOWinMan::ComposeMessage("", "", UnreadUid, -1, text, id, this);
        if (row)
            SetRowState(row, id, RowForwarded);
    } else {
        KAVIOWinMan::ComposeMessage("", "", GetSelectedUid(), -1, text, id, this);
    }
}

void TfrmMessageCenter::CallSender() {
    const std::string uid = GetSelectedUid();
    const std::string host = UserMan ? UserMan->GetUserIP(uid) : std::string();
    if (host.empty() || host == "0.0.0.0") {
        KAVIOglobal::SkinMessageBox("",
                                    "Unable to get users IP address.\n\nUser may not be currently online.",
                                    vcl::mbOK, KAVIOglobal::mtError, this);
        return;
    }
    std::string name, location;
    if (IsUnreadView()) {
        SplitCaption(firstSelected(lvUnread), name, location);
    } else if (const QTreeWidgetItem* row = SelectedUserRow()) {
        name = row->text(0).toStdString();
    }
    KAVIOWinMan::CallUser(name, location, uid, host, "");
}

void TfrmMessageCenter::DeleteUsers() {
    std::vector<std::string> users;
    // Pairs are collected first because rows are deleted inside the loop below. The unread row at
    // index 0 is skipped.
    for (QTreeWidgetItem* row : selectedInOrder(lvUsers))
        if (lvUsers->indexOfTopLevelItem(row) != 0)
            users.push_back(dataOf(row) + "|" + row->text(0).toStdString());
    for (const std::string& user : users) {
        std::string uid, name;
        KWStrings::SplitAt(user, '|', uid, name);
        const int answer =
            vcl::messageBox("Delete Selected User(s)?",
                            "Remove user \"" + name +
                                "\" and all their messages (and all the messages "
                                "you sent them) from your system? (no undo is available)\n\n"
                                "They will also be removed from your Pal List.",
                            vcl::MsgIcon::Question, vcl::mbYes | vcl::mbNo | vcl::mbCancel, this);
        // Cancel, or dismissing the box, stops all remaining users; No skips only this one.
        if (answer == vcl::mrCancel || answer == vcl::mrNone)
            break;
        if (answer != vcl::mrYes)
            continue;
        if (ConMan)
            ConMan->DeleteUser(uid);
        // The search stops before index 0, the unread row.
        for (int i = lvUsers->topLevelItemCount() - 1; i > 0; --i)
            if (dataOf(lvUsers->topLevelItem(i)) == uid) {
                delete lvUsers->topLevelItem(i);
                break;
            }
        if (TfrmKAV2Main* main = TfrmKAV2Main::Current(); main && main->FDirectory)
            main->FDirectory->RemovePal(uid);
    }
    // Runs once after the loop, even if the user removed no one.
    if (PalMan)
        PalMan->PalRelogin();
    lvUnread->clear();
    FUnreadRows.clear();
    // Selecting the unread row lists unread messages again through lvUsersSelectItem.
    SelectFirstUserRow();
}

void TfrmMessageCenter::SetUserIgnored(const std::string& UID, bool Ignore) {
    if (UserMan) {
        if (Ignore)
            UserMan->IgnoreUser(UID, GetSelectedUserName());
        else
            UserMan->UnignoreUser(UID);
    }
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvUsers->topLevelItem(i);
        if (dataOf(row) == UID) {
            // Only the first row with this uid gets the new icon.
            lvUsers->SetImageIndex(row, Ignore ? UserImageIgnored : UserImageUser);
            break;
        }
    }
    // The box is updated only when this uid is the one currently selected.
    if (chkRefuse && UID == GetSelectedUid()) {
        FSuppressRefuse = true;
        chkRefuse->setChecked(Ignore);
        FSuppressRefuse = false;
    }
}
