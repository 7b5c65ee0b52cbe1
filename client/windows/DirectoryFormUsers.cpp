/*
 * Fills the user list and works the commands that act on its rows. The connection manager's
 * directory arrives through AddEntry: each row carries a TDirectoryRow with an id, type and room
 * flag, and each room also gets a node under the selected server in the tree. DirectoryLoaded then
 * shows the totals. The call, message, profile and room commands read the selected row, or a
 * focused pal list, and hand the work to the window manager or the connection manager. Room
 * failures reported to ShowRoomStatus are shown later through the connection manager's Prompts
 * queue, and a failed entry returns the tree to a node that is acted on again.
 */
#include "DirectoryForm.h"

#include "CreateRoomForm.h"
#include "DialogService.h"
#include "DirFilteringForm.h"
#include "DirectoryImages.h"
#include "DirectoryRow.h"
#include "Hint.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWForeverGauge.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "ListView.h"
#include "PreviewForm.h"
#include "PublicChatForm.h"
#include "RollPanel.h"
#include "RoomPasswordForm.h"
#include "UserDetailsForm.h"
#include "kavioCallMan.h"
#include "kavioUserMan.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

namespace {

using DirectoryImages::NodeImage;

const char* const ServerFullName = "Server Full";
const char* const ServerFullComment = "Try another server";
const char* const PasswordMark = "PW";
const char* const SelectUserFirst = "Please select a user first";
const char* const SelectRoomToEnter = "Please select one room to enter.";
// The room commands' failure texts, each told in a box of its own name.
const char* const RoomFailures[] = {"Create Room Failed", "Delete Room Failed", "Enter Room Failed"};
// RoomCommandFailed compares the phrase to this entry by pointer, which works because the phrase
// it gets is taken from the same array.
constexpr int EnterRoomFailure = 2;
// Places the hint this far to the right of and below the cursor.
const QPoint HintOffset(15, 20);

// On room rows the second column holds the room's comment, not a location.
enum TUserColumn : int { ucName = 0, ucLocation = 1, ucComment = 2 };

void inform(QWidget* Owner, const std::string& Text) {
    KAVIOglobal::SkinMessageBox("", Text, vcl::mbOK, KAVIOglobal::mtInformation, Owner);
}

// Type codes counted as having a camera by the OnlyCams filter.
bool hasCamera(int Type) {
    return Type == 1 || Type == 3 || Type == 7 || Type == 9;
}

// A type counts as having a profile when it lies from drtProfile to drtProfile + drtCamera +
// drtAudio, both ends included.
bool hasProfile(int Type) {
    return Type >= drtProfile && Type <= drtProfile + drtCamera + drtAudio;
}

// True for an empty name as well as for one made only of spaces.
bool isBlank(const std::string& Text) {
    return Text.find_first_not_of(' ') == std::string::npos;
}

int imageOf(const QTreeWidgetItem* Row) {
    return vcl::ListView::ImageIndex(Row);
}

TDirectoryRow recordOf(const QTreeWidgetItem* Row) {
    return vcl::ListView::Data(Row).value<TDirectoryRow>();
}

std::string text(const QTreeWidgetItem* Row, int Column) {
    return Row->text(Column).toStdString();
}

} // namespace

// Resets the counters and the find position along with the list. Room nodes are kept in conference
// mode, where RoomCommandFailed looks up the current room's node by id; otherwise they are cleared
// too, so AddEntry builds the rooms afresh.
void TfrmDirectory::ClearUserList() {
    FUserCount = 0;
    FRoomCount = 0;
    FProfileCount = 0;
    pnlRoomsStatus->clear();
    DebugLog("Clearing User Listview Start");
    {
        vcl::ListView::BulkSelection quiet(*lvUsers);
        lvUsers->setUpdatesEnabled(false);
        lvUsers->clear();
        lvUsers->setUpdatesEnabled(true);
    }
    FFindPos = 0;
    DebugLog("Clearing User Listview End");
    if (!ConMan || !ConMan->ConferenceMode)
        RemoveRoomNodes();
    expnlUsers->setCaption("Users and Rooms");
}

// A room row always enters the list and counts as a room. A user row must pass the OnlyCams and
// OnlyProfiles filters, except the server-full notice, which always passes. Users of a type above
// drtRoom also count as profiles.
void TfrmDirectory::AddEntry(const std::string& Name, const std::string& Location, const std::string& Comment,
                             const std::string& UID, int Type, bool IsRoom) {
    const QVariant record = QVariant::fromValue(TDirectoryRow{UID, static_cast<uint8_t>(Type), IsRoom});
    if (IsRoom) {
        QTreeWidgetItem* node = tvRooms->currentItem();
        const int image = NodeImage(node);
        // When a room node is current, its server is the parent, so rooms listed from inside a
        // room are added beside it.
        QTreeWidgetItem* parent = image == stiRoom || image == stiRoomWithPassword ? node->parent() : node;
        // Rooms hang under a server only, never under a category (a node without a parent);
        // without a server the room is still listed and the tree is left alone.
        if (parent && parent->parent()) {
            FTreeBusy = true;
            auto* room = new QTreeWidgetItem(parent, {QString::fromStdString(Name)});
            // A comment containing "PW" marks the room as password-protected.
            DirectoryImages::SetNodeImage(
                room, Comment.find(PasswordMark) != std::string::npos ? stiRoomWithPassword : stiRoom);
            // Inside a room the list holds its members: the node keeps the id of its room.
            vcl::ListView::SetData(room, record);
            if (!parent->isExpanded())
                parent->setExpanded(true);
            FTreeBusy = false;
        }
    } else if (!(Name == ServerFullName && Comment == ServerFullComment) && Settings) {
        if (Settings->OnlyCams && !hasCamera(Type))
            return;
        if (Settings->OnlyProfiles && !hasProfile(Type))
            return;
    }
    if (IsRoom) {
        lvUsers->AddItem({QString::fromStdString(Name), QString::fromStdString(Comment), QString()}, drtRoom,
                         record);
        ++FRoomCount;
        return;
    }
    const QString caption = isBlank(Name) ? QStringLiteral("\"Anonymous\"") : QString::fromStdString(Name);
    lvUsers->AddItem({caption, QString::fromStdString(Location), QString::fromStdString(Comment)}, Type,
                     record);
    ++FUserCount;
    if (Type > drtRoom)
        ++FProfileCount;
}

// When the server-full notice is the only row, its advice moves into the second column and the
// third column is emptied.
void TfrmDirectory::DirectoryLoaded() {
    StopBusy();
    sbPanel1->setText("Online!");
    sbPanel2->clear();
    pnlRoomsStatus->setText(
        QString("%1 Users, %2 Rooms, %3 Profiles").arg(FUserCount).arg(FRoomCount).arg(FProfileCount));
    const bool filtered = Settings && (Settings->OnlyCams || Settings->OnlyProfiles);
    expnlUsers->setCaption(filtered ? "Users and Rooms - FILTERED" : "Users and Rooms");
    if (lvUsers->topLevelItemCount() == 1) {
        QTreeWidgetItem* row = lvUsers->topLevelItem(0);
        if (row->text(ucName) == ServerFullName && row->text(ucComment) == ServerFullComment) {
            row->setText(ucLocation, ServerFullComment);
            row->setText(ucComment, QString());
        }
    }
}

void TfrmDirectory::FetchingDirectory() {
    sbPanel1->setText("Fetching Directory...");
}

// Once "Fetching Directory..." is shown, status texts are ignored until another step replaces it,
// such as DirectoryLoaded's "Online!" or SwitchServer's "Contacting Server...".
void TfrmDirectory::SetServerStatus(const std::string& Text) {
    if (sbPanel1->text() != "Fetching Directory...")
        sbPanel1->setText(QString::fromStdString(Text));
}

// Every text goes to the status bar. Only one that contains a failure phrase also raises a box,
// and the first phrase found in RoomFailures order gives its title.
void TfrmDirectory::ShowRoomStatus(const std::string& Text) {
    sbPanel2->setText(QString::fromStdString(Text));
    const auto failure =
        std::find_if(std::begin(RoomFailures), std::end(RoomFailures),
                     [&Text](const char* phrase) { return Text.find(phrase) != std::string::npos; });
    if (failure == std::end(RoomFailures))
        return;
    // The text comes from inside the engine's step: the box, and what follows it, wait until
    // the step is over.
    auto tell = [self = QPointer<TfrmDirectory>(this), phrase = *failure, Text] {
        if (self)
            self->RoomCommandFailed(phrase, Text);
    };
    // Without a connection manager there is no step to wait for, so the box shows at once.
    if (ConMan)
        ConMan->Prompts.Post(tell);
    else
        tell();
}

// After the box, only an entry failure with a current tree node goes further. In conference mode
// the tree returns to the current room's node, found by id, and the list is refreshed. Otherwise a
// room node gives way to its server. FTreeBusy is raised around each reselection, as around the
// form's other tree changes.
void TfrmDirectory::RoomCommandFailed(const char* Phrase, const std::string& Text) {
    QPointer<TfrmDirectory> self(this);
    vcl::messageBox(Phrase, Text, vcl::MsgIcon::Warning, vcl::mbOK, this);
    if (!self || Phrase != RoomFailures[EnterRoomFailure] || !tvRooms->currentItem())
        return;
    QTreeWidgetItem* node = tvRooms->currentItem();
    if (ConMan && ConMan->ConferenceMode) {
        // Still in the room the client was in: back to its node, its members listed again.
        if (QTreeWidgetItem* room = RoomNodeWithId(ConMan->CurrentRoom)) {
            FTreeBusy = true;
            tvRooms->setCurrentItem(room);
            FTreeBusy = false;
        }
        RefreshList();
        return;
    }
    // The entry failed: back to the room's server, which is entered again.
    const int image = NodeImage(node);
    if ((image == stiRoom || image == stiRoomWithPassword) && node->parent()) {
        FTreeBusy = true;
        tvRooms->setCurrentItem(node->parent());
        FTreeBusy = false;
    }
    // On a server node this reconnects through SwitchServer; a node that wasn't a room is acted on
    // as it stands.
    ActOnNode(tvRooms->currentItem());
}

// Every row with that id is added, so an id listed twice is added twice; without a main form or
// public chat nothing is added.
void TfrmDirectory::AddUserToPublicChat(int ChannelId, const std::string& UID) {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvUsers->topLevelItem(i);
        if (recordOf(row).UID == UID && main && main->FPublicChat)
            main->FPublicChat->AddUser(text(row, ucName), UID, ChannelId);
    }
}

// The current row counts only when it is also selected.
QTreeWidgetItem* TfrmDirectory::SelectedRow() const {
    QTreeWidgetItem* row = lvUsers->currentItem();
    return row && row->isSelected() ? row : nullptr;
}

// Any row that is neither a room nor a server counts as a user, moderators included.
bool TfrmDirectory::SelectedIsUser() const {
    const QTreeWidgetItem* row = SelectedRow();
    return row && imageOf(row) != drtRoom && imageOf(row) != drtServer;
}

// With the online pal list focused, the call goes through that list's menu command. A directory
// user is called at the address the user manager has for the id; when there is none, nothing
// happens and nothing is shown.
void TfrmDirectory::CallSelected() {
    if (FocusedPalList() == lvPalsOnline) {
        MenuCommand(201); // the online pal list's "Call"
        return;
    }
    if (!SelectedIsUser()) {
        inform(this, "Please select a user to call");
        return;
    }
    const QTreeWidgetItem* row = SelectedRow();
    const std::string uid = recordOf(row).UID;
    const std::string host = ConMan && ConMan->UserMan ? ConMan->UserMan->GetUserIP(uid) : std::string();
    if (!host.empty())
        KAVIOWinMan::CallUser(text(row, ucName), text(row, ucLocation), uid, host, "");
}

// The pal path is taken when a pal is asked for or the online list has focus. Without a focused
// pal list the id is empty, and the user is asked to select one.
void TfrmDirectory::SendMessageTo(bool ToPal) {
    vcl::ListView* list = FocusedPalList();
    const bool online = list == lvPalsOnline;
    if (ToPal || online) {
        const std::string uid = list ? SelectedPalId(online) : std::string();
        QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
        if (uid.empty()) {
            inform(this, SelectUserFirst);
            return;
        }
        // The offline-message note keeps showing until the user ticks the prompt, which stores
        // OfflineNote as 1 in the ini.
        if (!online && Settings && KWIni::ReadInteger(Settings->IniFile, "General", "OfflineNote", 0) == 0) {
            const bool ticked =
                KAVIOglobal::SkinMessageBoxPrompt("Please Note",
                                                  "Please note that if the offline Pal has not run the "
                                                  "OffLine Message enabled KAVIO (v5.5.5 or "
                                                  "later) yet, your message send will fail.",
                                                  vcl::mbOK, KAVIOglobal::piInformation, this);
            if (ticked)
                KWIni::WriteInteger(Settings->IniFile, "General", "OfflineNote", 1);
        }
        // A pal message carries the row's first column and "unknown" as its location.
        KAVIOWinMan::ComposeMessage(row->text(0).toStdString(), "unknown", uid, -1, "", "", this);
        return;
    }
    if (!SelectedIsUser()) {
        inform(this, SelectUserFirst);
        return;
    }
    const QTreeWidgetItem* row = SelectedRow();
    KAVIOWinMan::ComposeMessage(text(row, ucName), text(row, ucLocation), recordOf(row).UID, -1, "", "",
                                this);
}

void TfrmDirectory::ShowUserDetails() {
    if (!SelectedIsUser()) {
        inform(this, SelectUserFirst);
        return;
    }
    const QTreeWidgetItem* row = SelectedRow();
    TfrmUserDetails::ShowDetails(text(row, ucName), text(row, ucLocation), text(row, ucComment),
                                 recordOf(row).UID, Settings && Settings->ReuseProfile);
}

// A focused pal list comes first: when it has no selected pal, the directory list isn't tried and
// the user is asked to select one.
void TfrmDirectory::ShowSelectedProfile() {
    if (vcl::ListView* list = FocusedPalList()) {
        const std::string uid = SelectedPalId(list == lvPalsOnline);
        if (!uid.empty()) {
            KAVIOWinMan::ShowProfile(uid);
            return;
        }
    } else if (SelectedIsUser()) {
        KAVIOWinMan::ShowProfile(recordOf(SelectedRow()).UID);
        return;
    }
    inform(this, SelectUserFirst);
}

// The server the tree selection belongs to: the node itself, or a room's parent. Categories and an
// empty selection give null.
QTreeWidgetItem* TfrmDirectory::SelectedServerNode() const {
    QTreeWidgetItem* node = tvRooms->currentItem();
    const int image = NodeImage(node);
    return image == stiServer                                 ? node
           : image == stiRoom || image == stiRoomWithPassword ? node->parent()
                                                              : nullptr;
}

// Only the selected server's direct children are searched, so rooms of other servers never match.
QTreeWidgetItem*
TfrmDirectory::FirstRoomNode(const std::function<bool(const QTreeWidgetItem*)>& Matches) const {
    QTreeWidgetItem* server = SelectedServerNode();
    for (int i = 0; server && i < server->childCount(); ++i)
        if (Matches(server->child(i)))
            return server->child(i);
    return nullptr;
}

QTreeWidgetItem* TfrmDirectory::RoomNode(const QString& RoomName) const {
    return FirstRoomNode([&](const QTreeWidgetItem* node) { return node->text(0) == RoomName; });
}

// Matches the id that AddEntry stored with SetData when it made the node.
QTreeWidgetItem* TfrmDirectory::RoomNodeWithId(const std::string& RoomId) const {
    return FirstRoomNode([&](const QTreeWidgetItem* node) { return recordOf(node).UID == RoomId; });
}

// Needs both a room row and a server selected in the tree, then finds the server's room node of
// the same name. No room is entered here directly; the tree selection moves to that node.
void TfrmDirectory::EnterSelectedRoom() {
    const QTreeWidgetItem* row = SelectedRow();
    if (!row || imageOf(row) != drtRoom) {
        inform(this, SelectRoomToEnter);
        return;
    }
    if (!SelectedServerNode()) {
        inform(this, SelectRoomToEnter);
        return;
    }
    QTreeWidgetItem* room = RoomNode(row->text(ucName));
    if (!room)
        return;
    // Only now that there is a room to enter do the calls end.
    if (ConMan && ConMan->CallMan)
        ConMan->CallMan->HangupAllCalls();
    tvRooms->setCurrentItem(room);
}

// Works only from a server node. The names of the listed room rows go to the dialog as existing
// rooms.
void TfrmDirectory::CreateRoom() {
    if (NodeImage(tvRooms->currentItem()) != stiServer) {
        KAVIOglobal::SkinMessageBox("", "Please select a server first.", vcl::mbOK, KAVIOglobal::mtError,
                                    this);
        return;
    }
    TfrmCreateRoom dialog(this);
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
        if (imageOf(lvUsers->topLevelItem(i)) == drtRoom)
            dialog.ExistingRooms.push_back(text(lvUsers->topLevelItem(i), ucName));
    if (dialog.ShowModal() == vcl::mrOk && ConMan)
        ConMan->RoomCreate(dialog.txtRoomName->text().toStdString(),
                           dialog.txtPassword->text().toStdString());
}

// Deletes by the row's id, not its name. The form and the connection manager are checked again
// after the confirmation box, which can run events.
void TfrmDirectory::DeleteRoom() {
    const QTreeWidgetItem* row = SelectedRow();
    if (!row || imageOf(row) != drtRoom || !ConMan)
        return;
    const std::string uid = recordOf(row).UID;
    const std::string question = "Do you want to delete the room \"" + text(row, ucName) + "\"?";
    QPointer<TfrmDirectory> self(this);
    if (KAVIOglobal::SkinMessageBox("Delete Room", question, vcl::mbYes | vcl::mbNo,
                                    KAVIOglobal::mtConfirmation, this) != vcl::mrYes ||
        !self || !ConMan)
        return;
    ConMan->RoomDelete(uid);
}

// An empty optional means the dialog was cancelled; an accepted dialog may still give an empty
// password.
std::optional<std::string> TfrmDirectory::AskRoomPassword(const std::string& RoomName) {
    TfrmRoomPassword dialog(this);
    dialog.setWindowTitle(QString::fromStdString("Password Required - " + RoomName));
    if (dialog.ShowModal() != vcl::mrOk)
        return std::nullopt;
    return dialog.Password();
}

void TfrmDirectory::EnterRoom(const std::string& RoomName, bool AskPassword) {
    // The engine knows a room by its id: the listed row of that name carries it, and inside a
    // room, whose list holds its members, the room's node in the tree does.
    const QString name = QString::fromStdString(RoomName);
    QTreeWidgetItem* listed = nullptr;
    // The list is scanned from the end, so when room names repeat the last listed row is used.
    for (int i = lvUsers->topLevelItemCount() - 1; i >= 0 && !listed; --i) {
        QTreeWidgetItem* row = lvUsers->topLevelItem(i);
        if (row->text(ucName) == name && imageOf(row) == drtRoom)
            listed = row;
    }
    const QTreeWidgetItem* node = listed ? nullptr : RoomNode(name);
    const std::string nodeId = node ? recordOf(node).UID : std::string();
    // Order of preference: the listed row's id, then the node's id when it is non-empty, then the
    // room name itself.
    const std::string roomId = listed ? recordOf(listed).UID : !nodeId.empty() ? nodeId : RoomName;
    // On a room row the second column holds the comment, where "PW" marks a password.
    const bool locked = listed ? listed->text(ucLocation).contains(PasswordMark)
                               : node && NodeImage(node) == stiRoomWithPassword;
    std::string password;
    QPointer<TfrmDirectory> self(this);
    // Example: with AskPassword false and the room marked, an empty answer enters nothing; with
    // AskPassword true the same empty answer is sent as the password.
    if (AskPassword || locked) {
        const std::optional<std::string> given = AskRoomPassword(RoomName);
        // A cancelled prompt enters nothing.
        if (!self || !given || (!AskPassword && given->empty()))
            return;
        password = *given;
    }
    // The list is cleared before entering, so it is empty until the room's own entries arrive.
    ClearUserList();
    if (ConMan)
        ConMan->RoomEnter(roomId, password);
}

// Works only inside a room. The main form is arranged for public chat first. Then every listed
// member other than oneself who has a known address is joined, with audio and video as the
// settings allow.
void TfrmDirectory::JoinConference() {
    if (!ConMan || !ConMan->ConferenceMode) {
        inform(this, "To Join a Conference (enter public chat), you must first enter a room.");
        return;
    }
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current()) {
        KWFormUtils::PlaceTopLeft(main);
        main->ArrangeSelfView(TfrmKAV2Main::ArrangeTopRight);
        main->ShowPublicChat();
    }
    if (!ConMan->UserMan || !ConMan->CallMan)
        return;
    const std::string own = ConMan->UserMan->GetMyUid();
    // The rows may go while pending events run: walk the ids as they were.
    std::vector<std::string> ids;
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
        ids.push_back(recordOf(lvUsers->topLevelItem(i)).UID);
    QPointer<TfrmDirectory> self(this);
    for (const std::string& uid : ids) {
        if (!ConMan || !ConMan->UserMan || !ConMan->CallMan)
            return;
        if (!uid.empty() && uid != own) {
            const std::string host = ConMan->UserMan->GetUserIP(uid);
            if (!host.empty())
                ConMan->CallMan->JoinConference(host, uid, Settings && Settings->AudioDisable,
                                                Settings && Settings->NoVideo);
        }
        // Events run after each join, so the form and the connection manager's parts are checked
        // again each time round.
        QCoreApplication::processEvents();
        if (!self)
            return;
    }
}

// On a category only the server list is redrawn. Otherwise the directory is fetched again when it
// is ready, or the last server is connected to afresh.
void TfrmDirectory::RefreshList() {
    if (NodeImage(tvRooms->currentItem()) == stiCategory) {
        ShowServerList();
        return;
    }
    QPointer<TfrmDirectory> self(this);
    ShowBusy();
    if (!self || !ConMan)
        return;
    if (ConMan->DirectoryReady)
        ConMan->RefreshDirectory();
    else
        SwitchServer(FCurrentServer);
}

void TfrmDirectory::ShowFiltering() {
    TfrmDirFiltering dialog(this);
    if (dialog.ShowModal() == vcl::mrOk)
        RefreshList();
}

// The panel is built on first use, and every toggle restarts the search from the top.
void TfrmDirectory::ToggleFindPanel() {
    if (!pnlFind)
        BuildFindPanel();
    pnlFind->setVisible(!pnlFind->isVisible());
    FFindPos = 0;
    if (pnlFind->isVisible()) {
        pnlFind->Unroll();
        txtFind->setFocus();
    }
}

// Searches the ticked columns without regard to case, carrying on after the last hit. Example:
// with five rows and a hit at row 3, FFindPos becomes 4; if no later row matches, the next call
// finds nothing and resets it to 0, so the call after starts from the top. A position past a list
// that has since shrunk is reset first.
void TfrmDirectory::FindNext() {
    if (!pnlFind)
        return;
    const QString wanted = txtFind->text().toUpper();
    const int count = lvUsers->topLevelItemCount();
    if (wanted.isEmpty() || count == 0)
        return;
    if (FFindPos >= count)
        FFindPos = 0;
    const bool columns[] = {chkName->isChecked(), chkLocation->isChecked(), chkComment->isChecked()};
    for (int i = FFindPos; i < count; ++i) {
        QTreeWidgetItem* row = lvUsers->topLevelItem(i);
        for (int column = ucName; column <= ucComment; ++column)
            if (columns[column] && row->text(column).toUpper().contains(wanted)) {
                lvUsers->setCurrentItem(row);
                lvUsers->scrollToItem(row);
                FFindPos = i + 1;
                return;
            }
    }
    FFindPos = 0;
}

// A room row is entered through the selected row and a server row by selecting the tree node of
// that caption; a moderator row does nothing, and any other row is called.
void TfrmDirectory::lvUsersDblClick(QTreeWidgetItem* Row) {
    vcl::HideHint();
    if (!Row)
        return;
    switch (imageOf(Row)) {
    case drtRoom:
        EnterSelectedRoom();
        break;
    case drtServer:
        if (QTreeWidgetItem* node = FindNode(Row->text(ucName)))
            tvRooms->setCurrentItem(node);
        break;
    case drtModerator:
        break;
    default:
        CallSelected();
        break;
    }
}

// Selecting a row shows its mini profile; deselecting it disables the profile button and menu
// action, where they exist.
void TfrmDirectory::lvUsersSelectItem(QTreeWidgetItem*, bool Selected) {
    vcl::HideHint();
    if (Selected) {
        ShowMiniProfile();
        return;
    }
    if (btnProfile)
        btnProfile->setEnabled(false);
    if (actUserProfile)
        actUserProfile->setEnabled(false);
}

// Removes the row from this list only, then selects the row now at the same index, or the last
// row. Example: with three rows, deleting index 2 leaves two and selects index 1.
void TfrmDirectory::RemoveRow() {
    QTreeWidgetItem* row = lvUsers->currentItem();
    if (!row)
        return;
    const int index = lvUsers->indexOfTopLevelItem(row);
    delete row;
    const int count = lvUsers->topLevelItemCount();
    if (count > 0)
        lvUsers->setCurrentItem(lvUsers->topLevelItem(std::min(index, count - 1)));
}

// Menu items are found by their caption with the '&' removed. Delete Room needs a room row, while
// the user commands need only a selected row.
void TfrmDirectory::EnableUsersPopup() {
    auto* menu = findChild<QMenu*>("spumUsers");
    if (!menu)
        return;
    const bool selected = SelectedRow() != nullptr;
    const bool room = selected && imageOf(SelectedRow()) == drtRoom;
    for (QAction* item : menu->actions()) {
        const QString caption = item->text().remove('&');
        if (caption == "Delete Room")
            item->setEnabled(room);
        else if (caption == "Call" || caption == "Send Message..." || caption == "View User Details..." ||
                 caption == "View User Profile...")
            item->setEnabled(selected);
    }
}

// No menu is shown without a selected row.
void TfrmDirectory::PopupUsers(const QPoint& At) {
    auto* menu = findChild<QMenu*>("spumUsers");
    if (!menu || !SelectedRow())
        return;
    EnableUsersPopup();
    menu->popup(At);
}

// The hint shows only while Ctrl is held over a row; otherwise it is hidden.
void TfrmDirectory::ShowRowHint(const QPoint& At) {
    const QTreeWidgetItem* row = lvUsers->itemAt(At);
    if (!row || !(QApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
        vcl::HideHint();
        return;
    }
    const QString hint =
        "- " + row->text(ucName) + " \n" + row->text(ucLocation) + " \n" + row->text(ucComment);
    vcl::ShowHint(lvUsers->viewport()->mapToGlobal(At) + HintOffset, hint, lvUsers);
}

// A click on the column that is already sorting does nothing, while a new column is passed on to
// the connection manager.
void TfrmDirectory::ColumnClick(int Column) {
    vcl::HideHint();
    if (Column == FSortColumn)
        return;
    FSortColumn = Column;
    if (ConMan)
        ConMan->SetDirectorySortColumn(Column);
}

// Filters events for the list and its viewport. Only Delete on the list is consumed, and it
// removes the row; mouse events on the viewport drive the hint and the popup but still reach the
// list.
bool TfrmDirectory::UsersListEvent(QObject* watched, QEvent* e) {
    if (watched == lvUsers && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        RemoveRow();
        return true;
    }
    if (watched != lvUsers->viewport())
        return false;
    switch (e->type()) {
    case QEvent::MouseMove:
        ShowRowHint(static_cast<QMouseEvent*>(e)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease: {
        vcl::HideHint();
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::RightButton)
            PopupUsers(mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::Leave:
        vcl::HideHint();
        break;
    default:
        break;
    }
    return false;
}
