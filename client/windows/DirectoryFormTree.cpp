/*
 * Keeps the server tree, with categories at the top level, servers below them and rooms below
 * servers, and drives the switch between the clean and adult ratings. The connection manager feeds
 * servers to AddServer; ServerListDone then expands the categories, selects a start node and shows
 * the stored rating. Selecting a node leads through NodeSelected to ActOnNode, which lists a
 * category's servers, connects to a server or enters a room. FTreeBusy is raised whenever nodes
 * are added or removed here. Rating changes are applied only in timRatingTimer, and
 * FRatingChangeSuppressed turns its next run into a no-op for changes the form makes itself.
 */
#include "DirectoryForm.h"

#include "DialogService.h"
#include "DirectoryImages.h"
#include "DirectoryRow.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "KWForeverGauge.h"
#include "KWIni.h"
#include "ListView.h"
#include "RatingChangeForm.h"
#include "RollPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace {

using DirectoryImages::NodeImage;
using DirectoryImages::SetNodeImage;

// The entry the connection manager sends first, for switching the rating.
const QString SwitchNode = "Click to Switch";
const QString CleanCategory = "No Sex Clean Chat";
const char* const GeneralUseCategory = "General Use";
// Server names that, with the adult setting on, are taken from the General Use category into the
// clean category; FCleanChatChoice records a pick between them as 1 or 2.
const QString CleanChat[] = {"Clean Chat #1", "Clean Chat #2"};
// Indexes of the two entries in cboRating.
enum TRatingIndex : int { riClean = 0, riAdult = 1 };

// Counts parents: a category gives 0, a server 1 and a room 2; a null node also gives 0.
int levelOf(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// A top-level node is the switch category when any of its children is the SwitchNode entry.
bool isSwitchCategory(const QTreeWidgetItem* category) {
    for (int i = 0; i < category->childCount(); ++i)
        if (category->child(i)->text(0) == SwitchNode)
            return true;
    return false;
}

// The categories of real servers, in the tree's order (the switch category left out).
std::vector<QTreeWidgetItem*> serverCategories(const QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> categories;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!isSwitchCategory(tree->topLevelItem(i)))
            categories.push_back(tree->topLevelItem(i));
    return categories;
}

// adultSetting reads the saved preference and adultInForce the connection manager's flag; each is
// false when its object is absent.
bool adultSetting() {
    return Settings && Settings->AdultRating;
}

bool adultInForce() {
    return ConMan && ConMan->AdultRating;
}

} // namespace

void TfrmDirectory::ClearServerTree() {
    FTreeBusy = true;
    tvRooms->clear();
    FTreeBusy = false;
}

// Searches every level for an exact caption; when captions repeat across levels only the first
// match is returned.
QTreeWidgetItem* TfrmDirectory::FindNode(const QString& Text) const {
    const QList<QTreeWidgetItem*> found = tvRooms->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// With the adult setting on, General Use contributes only Clean Chat #1 and #2, filed under the
// clean category and dropped if that category isn't in the tree yet; every other server is kept
// only when its Adult flag equals the setting. Example: with the setting on, ("Adult", "X", true)
// is added; with it off, the same call returns at once.
void TfrmDirectory::AddServer(const std::string& Category, const std::string& ServerName, bool Adult) {
    const QString name = QString::fromStdString(ServerName);
    QTreeWidgetItem* parent = nullptr;
    if (adultSetting() && Category == GeneralUseCategory) {
        if (name != CleanChat[0] && name != CleanChat[1])
            return;
        // Without the clean category there is nowhere to put them.
        parent = FindNode(CleanCategory);
        if (!parent)
            return;
    } else if (adultSetting() != Adult) {
        return;
    }
    FTreeBusy = true;
    if (!parent) {
        const QString category = QString::fromStdString(Category);
        parent = FindNode(category);
        // A category is created with its first server, so categories appear in the order their
        // servers arrive.
        if (!parent) {
            parent = new QTreeWidgetItem(tvRooms, {category});
            SetNodeImage(parent, stiCategory);
        }
    }
    SetNodeImage(new QTreeWidgetItem(parent, {name}), stiServer);
    FTreeBusy = false;
}

// The combo is set while suppressed and the timer is then started, so the timer's next run only
// clears the flag; showing the stored rating neither re-applies it nor asks for a password.
void TfrmDirectory::ServerListDone() {
    ExpandCategories();
    SelectStartNode();
    FRatingChangeSuppressed = true;
    SetRatingIndex(adultSetting() ? riAdult : riClean);
    timRating->start();
}

void TfrmDirectory::ExpandCategories() {
    // The switch category stays folded; the others show their servers.
    for (int i = 0; i < tvRooms->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tvRooms->topLevelItem(i);
        if (isSwitchCategory(category))
            category->setExpanded(false);
        else
            category->setExpanded(true);
    }
}

// Priority order: a one-shot LeftInCat flag in the ini, reset as it is read, selects the first
// server category; so does an adult rating in force; with no clean-chat pick pending, the first
// server of the first category is selected; otherwise the Clean Chat node picked in ActOnNode is
// selected and the pick is cleared.
void TfrmDirectory::SelectStartNode() {
    if (tvRooms->topLevelItemCount() == 0)
        return;
    const std::vector<QTreeWidgetItem*> categories = serverCategories(tvRooms);
    QTreeWidgetItem* start = nullptr;
    if (KWIni::ReadBool(Settings ? Settings->IniFile : std::string(), "Servers", "LeftInCat", false)) {
        KWIni::WriteBool(Settings ? Settings->IniFile : std::string(), "Servers", "LeftInCat", false);
        if (!categories.empty())
            start = categories.front();
    } else if (adultInForce()) {
        if (!categories.empty())
            start = categories.front();
    } else if (FCleanChatChoice == 0) {
        if (!categories.empty() && categories.front()->childCount() > 0)
            start = categories.front()->child(0);
    } else {
        // A choice of 1 selects Clean Chat #1, and any other nonzero value selects #2.
        start = FindNode(CleanChat[FCleanChatChoice == 1 ? 0 : 1]);
        FCleanChatChoice = 0;
    }
    if (start)
        tvRooms->setCurrentItem(start);
    if (tvRooms->topLevelItemCount() > 0)
        tvRooms->scrollToItem(tvRooms->topLevelItem(0));
}

void TfrmDirectory::NodeSelected() {
    if (!tvRooms->currentItem())
        return;
    QPointer<TfrmDirectory> self(this);
    QCoreApplication::processEvents();
    // Pending events may have changed the tree or closed the window: look again.
    if (!self || !tvRooms->currentItem())
        return;
    ActOnNode(tvRooms->currentItem());
}

// Special level-1 entries come first. The switch entry sets the combo to the opposite of the
// rating in force, with suppression cleared so the timer run applies it. A Clean Chat server
// picked while adult is in force records which one and asks for the clean rating, so that
// SelectStartNode can select it after the list reloads.
void TfrmDirectory::ActOnNode(QTreeWidgetItem* Node) {
    const int level = levelOf(Node);
    const QString text = Node->text(0);
    if (level == 1 && text == SwitchNode) {
        FRatingChangeSuppressed = false;
        SetRatingIndex(adultInForce() ? riClean : riAdult);
        return;
    }
    if (level == 1 && adultInForce() && (text == CleanChat[0] || text == CleanChat[1])) {
        FCleanChatChoice = text == CleanChat[0] ? 1 : 2;
        FRatingChangeSuppressed = false;
        SetRatingIndex(riClean);
        // Setting the index the combo already shows emits no change, so the timer is started here
        // directly to be sure timRatingTimer runs.
        timRating->start();
        return;
    }
    // At level 0 the category's servers are listed, at level 1 the client connects to the server,
    // and at deeper levels the room is entered, with a password asked when the node's image marks
    // the room as protected.
    ShowRoomStatus("");
    if (level == 0)
        ShowServerList();
    else if (level == 1)
        SwitchServer(text.toStdString());
    else
        EnterRoom(text.toStdString(), NodeImage(Node) == stiRoomWithPassword);
}

// True while a server is meant to be joined (FServerLeft unset) and the current node is not a
// category; with no current node, FServerLeft alone decides.
bool TfrmDirectory::TakesDirectory() const {
    const QTreeWidgetItem* node = tvRooms->currentItem();
    return !FServerLeft && !(node && levelOf(node) == 0);
}

// Leaves the current server by setting FServerLeft and dropping the connection. It then lists, as
// drtServer rows, the servers of every top-level node whose caption equals the current node's; the
// count covers all of them.
void TfrmDirectory::ShowServerList() {
    StopBusy();
    sbPanel1->clear();
    FServerLeft = true;
    if (ConMan)
        ConMan->ServerDisconnect();
    ClearUserList();
    expnlUsers->setCaption("Servers");
    const QTreeWidgetItem* category = tvRooms->currentItem();
    if (!category)
        return;
    int count = 0;
    for (int i = 0; i < tvRooms->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tvRooms->topLevelItem(i);
        if (node->text(0) != category->text(0))
            continue;
        for (int j = 0; j < node->childCount(); ++j) {
            lvUsers->AddItem({node->child(j)->text(0), "Server", "dbl-click to log on"}, drtServer);
            ++count;
        }
    }
    pnlRoomsStatus->setText(QString::number(count) + " Servers");
}

// The old server's rooms and users are cleared before the new server is asked for. ShowBusy may
// run events, hence the check on the form. FCurrentServer is the server RefreshList reconnects to.
void TfrmDirectory::SwitchServer(const std::string& Name) {
    ClearMiniProfile();
    RemoveRoomNodes();
    ClearUserList();
    sbPanel1->setText("Contacting Server...");
    FCurrentServer = Name;
    FServerLeft = false;
    QPointer<TfrmDirectory> self(this);
    ShowBusy();
    if (!self)
        return;
    if (ConMan)
        ConMan->SwitchToServer(Name);
    sbPanel0->setText(QString::fromStdString(Name));
}

// Drops every room under every server, taking the children before deleting them. Nothing is done
// while a room node is current, since that node would be deleted with the rest; with no current
// node levelOf gives 0, so the rooms go.
void TfrmDirectory::RemoveRoomNodes() {
    if (levelOf(tvRooms->currentItem()) > 1)
        return;
    FTreeBusy = true;
    for (int i = tvRooms->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* category = tvRooms->topLevelItem(i);
        for (int j = category->childCount() - 1; j >= 0; --j)
            qDeleteAll(category->child(j)->takeChildren());
    }
    FTreeBusy = false;
}

void TfrmDirectory::SetRatingIndex(int Index) {
    cboRating->setCurrentIndex(Index);
}

// A change is not applied here; only the timer run applies it.
void TfrmDirectory::cboRatingChange() {
    timRating->start();
    DebugLog("cboRatingChange");
}

// Sets the combo to the other index, suppressed so the timer run this change may cause does
// nothing.
void TfrmDirectory::RevertRatingCombo() {
    FRatingChangeSuppressed = true;
    SetRatingIndex(cboRating->currentIndex() == riAdult ? riClean : riAdult);
}

// Each start gives a single run. A suppressed run only clears the flag. When a filter password is
// required, a cancelled or wrong entry sets the combo back and nothing changes.
void TfrmDirectory::timRatingTimer() {
    timRating->stop();
    DebugLog("timRatingTimer");
    if (FRatingChangeSuppressed) {
        FRatingChangeSuppressed = false;
        DebugLog("Rating Change DEFERED!");
        return;
    }
    if (Settings && Settings->ReqPWForFilter) {
        vcl::InputBoxRequest request;
        request.caption = "Filter Password Required";
        request.prompt = "Enter password";
        request.password = true;
        const std::optional<std::string> given = vcl::dialogs().inputBox(request);
        if (!given) {
            RevertRatingCombo();
            return;
        }
        if (!Settings->CheckStartingPW(*given)) {
            KAVIOglobal::SkinMessageBox("", "Incorrect Password", vcl::mbOK, KAVIOglobal::mtError, this);
            RevertRatingCombo();
            return;
        }
    }
    DebugLog("timRatingTimer Doing Change");
    // Stores the rating both in the settings and in the connection manager.
    auto apply = [](bool adult) {
        if (Settings)
            Settings->AdultRating = adult;
        if (!ConMan)
            return;
        ConMan->SetAdultRating(adult);
    };
    // Drops the connection and asks for the server list again, so that servers are offered anew
    // under the rating just applied.
    auto reload = [this] {
        FServerLeft = true;
        if (!ConMan)
            return;
        ConMan->ServerDisconnect();
        ConMan->GetServerList();
    };
    // Switching to adult needs no confirmation beyond the password.
    if (cboRating->currentIndex() == riAdult) {
        DebugLog("cboRating.ItemIndex = RATING_A");
        apply(true);
        reload();
        return;
    }
    DebugLog("cboRating.ItemIndex = RATING_G");
    // Switching to clean must be confirmed. If it is declined, adult stays in the settings and the
    // combo is quietly set back to adult.
    if (TfrmRatingChange::Execute()) {
        FRatingChangeSuppressed = true;
        apply(false);
        reload();
    } else {
        apply(true);
        FRatingChangeSuppressed = true;
        SetRatingIndex(riAdult);
    }
}
