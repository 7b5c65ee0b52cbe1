#pragma once
// The directory window (frmDirectory): the server and room tree, the user and room list of the
// current server with its filters, counters and find panel, the pal panes, the mini profile,
// the external-network buttons and the command table every menu item and tool button goes
// through. The window never calls the engine: it hears the managers' events, which the main
// window wires when it creates it, and acts through the managers and the window manager.
//
// The class is split over several files by subject: DirectoryForm.cpp (the form as a whole),
// DirectoryFormTree.cpp and DirectoryFormUsers.cpp (servers, rooms, users), DirectoryFormPals.cpp,
// DirectoryFormMiniProfile.cpp and DirectoryFormCommands.cpp (pals, mini profile, commands).
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScopedConnections.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKWForeverGauge;
class TsiFlatBtn;
namespace vcl {
class ListView;
class RollPanel;
} // namespace vcl

class TfrmDirectory : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDirectory(QWidget* parent = nullptr);
    ~TfrmDirectory() override;

    // Servers, rooms and users: the connection manager's directory events and the main
    // window's calls.
    void ClearUserList();
    void AddEntry(const std::string& Name, const std::string& Location, const std::string& Comment,
                  const std::string& UID, int Type, bool IsRoom);
    void DirectoryLoaded();
    void ClearServerTree();
    void AddServer(const std::string& Category, const std::string& ServerName, bool Adult);
    void ServerListDone();
    void FetchingDirectory();
    void SetServerStatus(const std::string& Text);
    // Shows a room command's status; a failure is told in a box of the directory once the
    // engine's step is over, and a failed entry goes back to where the client still is.
    void ShowRoomStatus(const std::string& Text);
    void AddUserToPublicChat(int ChannelId, const std::string& UID);
    // Whether a directory arriving now belongs to the server shown: not while a category is
    // shown, nor after the window disconnected until it switches to a server again.
    bool TakesDirectory() const;

    // Commands on the selected user or room, reached from the command table.
    void CallSelected();
    void SendMessageTo(bool ToPal);
    void ShowUserDetails();
    void ShowSelectedProfile();
    void EnterSelectedRoom();
    void CreateRoom();
    void DeleteRoom();
    void JoinConference();
    void RefreshList();
    void ShowFiltering();
    void ToggleFindPanel();

    // Pals, mini profile, networks and commands: the pal manager's events and the main window's
    // calls.
    void PalUpdate(const std::string& NickName, const std::string& UserID, int OnlineState);
    void PalRemoved(const std::string& UserID);
    void PalListBegin();
    void PalListDone();
    void PalAuthRequired(const std::string& UserID, const std::string& UserName);
    void ExternalIMStatus(int Network, int Status);
    void RefreshExternalIM();
    void RemovePal(const std::string& UID);
    void SetInvisible(bool Invisible);
    void ShowDoNotDisturb(bool Off);
    void SetRequiresPalAuth(bool Requires); // sets chkPalAuth without writing the setting back
    void SetMessageBlink(bool On);          // the main window's message indicator
    void ShowMiniProfile();
    void ClearMiniProfile();
    void ToggleMiniProfile();
    void MenuCommand(int Tag);

    // Controls both halves of the window reach.
    QPointer<QToolButton> btnCall;
    QPointer<QToolButton> btnHangUp; // shown in place of btnCall while a call is placed
    QPointer<QToolButton> btnProfile;
    QPointer<QAction> actUserProfile;

private:
    // Built by the pal, mini profile and command files; placed by the form's layout.
    QWidget* BuildCommandBar();
    QWidget* BuildPalPane(QWidget* Parent);
    QWidget* BuildMiniProfilePane();

    // ---- Servers, rooms and users ----
protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The form as a whole (DirectoryForm.cpp).
    QWidget* BuildServerPane(QWidget* Parent);
    QWidget* BuildUserPane(QWidget* Parent);
    QWidget* BuildStatusBar();
    void LoadLayout();
    void SaveLayout();
    void PlaceGauge();
    void ShowBusy();
    void StopBusy();
    void DebugLog(const std::string& Text);
    // The server tree and the rating (DirectoryFormTree.cpp).
    void NodeSelected();
    void ActOnNode(QTreeWidgetItem* Node);
    void ShowServerList();
    void SwitchServer(const std::string& Name);
    void RemoveRoomNodes();
    void ExpandCategories();
    void SelectStartNode();
    QTreeWidgetItem* FindNode(const QString& Text) const;
    void cboRatingChange();
    void timRatingTimer();
    void RevertRatingCombo();
    void SetRatingIndex(int Index);
    // Rooms and users (DirectoryFormUsers.cpp).
    void EnterRoom(const std::string& RoomName, bool AskPassword);
    // The server node of the selected server or room node, and that server's room node by name
    // or by room id.
    QTreeWidgetItem* SelectedServerNode() const;
    QTreeWidgetItem* RoomNode(const QString& RoomName) const;
    QTreeWidgetItem* RoomNodeWithId(const std::string& RoomId) const;
    QTreeWidgetItem* FirstRoomNode(const std::function<bool(const QTreeWidgetItem*)>& Matches) const;
    std::optional<std::string> AskRoomPassword(const std::string& RoomName);
    void RoomCommandFailed(const char* Phrase, const std::string& Text);
    QTreeWidgetItem* SelectedRow() const;
    bool SelectedIsUser() const;
    bool UsersListEvent(QObject* watched, QEvent* e);
    void lvUsersDblClick(QTreeWidgetItem* Row);
    void lvUsersSelectItem(QTreeWidgetItem* Row, bool Selected);
    void RemoveRow();
    void PopupUsers(const QPoint& At);
    void EnableUsersPopup();
    void ShowRowHint(const QPoint& At);
    void ColumnClick(int Column);
    void FindNext();
    void BuildFindPanel();
    void LayOutFindPanel();

    vcl::RollPanel* expServers = nullptr;
    QComboBox* cboRating = nullptr;
    QTreeWidget* tvRooms = nullptr;
    vcl::RollPanel* expnlUsers = nullptr;
    vcl::ListView* lvUsers = nullptr;
    vcl::RollPanel* pnlFind = nullptr;
    QLineEdit* txtFind = nullptr;
    QPushButton* btnFind = nullptr;
    QCheckBox* chkName = nullptr;
    QCheckBox* chkLocation = nullptr;
    QCheckBox* chkComment = nullptr;
    QWidget* pnlPalsPane = nullptr;
    QWidget* pnlMiniProfilePane = nullptr;
    QWidget* pnlStatusBar = nullptr;
    QLabel* sbPanel0 = nullptr;
    QLabel* sbPanel1 = nullptr;
    QLabel* sbPanel2 = nullptr;
    QLabel* pnlRoomsStatus = nullptr;
    TKWForeverGauge* bvfgProcessing = nullptr;
    QTimer* timRating = nullptr;

    std::string FCurrentServer;
    bool FFirstActivation = true;
    bool FRatingChangeSuppressed = false;
    int FUserCount = 0;
    int FRoomCount = 0;
    int FProfileCount = 0;
    int FCleanChatChoice = 0;
    int FSortColumn = 0;
    int FFindPos = 0;
    // Set when the window disconnected from the server, until it switches to one again: a
    // directory still on its way then is not the one asked for.
    bool FServerLeft = false;
    // Set while the tree is changed by the window itself, so its change event does not act.
    bool FTreeBusy = false;
    // No column widths are stored: the three share the list's width once it is laid out.
    bool FEvenColumns = false;
    // Set by the first show, which places the window.
    bool FPlaced = false;
    // The stored height of the online pals, kept until the window has its size (0: none).
    int FPalHeight = 0;
    // Gives the online pals FPalHeight (none stored: the height they have), neither pane below its
    // minimum, and keeps it when the pane's height changes.
    void ApplyPalHeight();

    // ---- Pals, mini profile and commands ----
public:
    // The main window's profile handler: the mini profile takes the profile it waits for.
    // Picture holds the picture's bytes when they could be read.
    void MiniProfileArrived(bool Blocked, const std::optional<std::string>& Picture, bool Success,
                            const std::string& ProfileText, const std::string& UserID);
    // The administrator's view of profiles: the pane's caption tells an adult profile.
    void ShowMiniProfileBlocked(bool Blocked);
    // The pal list that has the window's keyboard focus, or null; the selected pal's user id
    // of one side (empty without a selected row).
    vcl::ListView* FocusedPalList() const;
    std::string SelectedPalId(bool Online) const;
    // The rows of one pal list as shown: each pal's caption and user id.
    std::vector<std::pair<std::string, std::string>> PalEntries(bool Online) const;

private:
    vcl::ListView* PalList(bool Online) const;
    std::vector<std::string>& PalIds(bool Online);
    int IndexOfPalId(bool Online, const std::string& UserID) const;
    void DeletePalRow(bool Online, int Index);
    void SetPalImage(QTreeWidgetItem* Row, const std::string& UserID);
    void PalSelected(bool Online, QTreeWidgetItem* Row, bool Selected);
    void PalDoubleClicked();
    // The pal commands on the focused pal list; Missing is the message without a selection.
    void CallPal();
    void ForFocusedPal(const char* Missing,
                       void (TfrmDirectory::*Action)(const std::string&, QTreeWidgetItem*));
    void DeleteFocusedPal(const std::string& UserID, QTreeWidgetItem* Row);
    void RevokeFocusedPal(const std::string& UserID, QTreeWidgetItem* Row);
    void AskFocusedPal(const std::string& UserID, QTreeWidgetItem* Row);
    void RenamePal();
    void PalEdited(QTreeWidgetItem* Row);
    void ReloadPalSide(bool Online);
    void timerPalReloadTimer();
    void RestorePalName(bool Online);
    void SetVisibility(bool Online, int Visibility);
    void chkPalAuthClick();
    void PreparePalPopup(bool Online);
    QMenu* BuildPalPopup(bool Online);
    void EIMButtonClick(int Network);
    // The network button's hint: its name and what the network is doing now.
    void ShowExternalIMHint(int Network);
    void ToggleInvisible();
    void timMCblinkerTimer();
    void ShowMiniProfileFor(int Image, const std::string& UID);
    void EnableProfileCommands(bool Enabled);
    // A menu item that runs the command Tag through the command table.
    QAction* AddCommand(QMenu* Menu, const QString& Name, const QString& Caption, int Tag);
    void WireCommandKeys();

    vcl::RollPanel* pnlPals = nullptr;
    QCheckBox* chkPalAuth = nullptr;
    QWidget* pnlEIM = nullptr;
    // Per network 1..4 (index 0 unused): the bar's button and its on, off and trying glyph holders.
    QToolButton* btnEIM[5] = {};
    QToolButton* btnEIMOn[5] = {};
    QToolButton* btnEIMOff[5] = {};
    QToolButton* btnEIMTrying[5] = {};
    QWidget* btnBackup = nullptr;
    vcl::ListView* lvPalsOnline = nullptr;
    vcl::ListView* lvPalsOffline = nullptr;
    QMenu* spumPalsOn = nullptr;
    QMenu* spumPalsOff = nullptr;
    QMenu* pupServers = nullptr;
    QMenu* spumUsers = nullptr;
    QTimer* timerPalReload = nullptr;
    vcl::RollPanel* pnlMiniProfile = nullptr;
    QLabel* lblNickName = nullptr;
    QLabel* lblLocation = nullptr;
    QLabel* lblComment = nullptr;
    QLabel* lblGender = nullptr;
    QLabel* lblAge = nullptr;
    QLabel* lblMini = nullptr;
    QLabel* imgCapture = nullptr;
    TsiFlatBtn* btnMC = nullptr;
    TsiFlatBtn* btnMCon = nullptr;
    TsiFlatBtn* btnMCOff = nullptr;
    QToolButton* btnInvisible = nullptr;
    QToolButton* btnVisible = nullptr;
    QToolButton* btnTemp = nullptr;
    QToolButton* btnDoNotDisturb = nullptr;
    QToolButton* btnDNDRestore = nullptr;
    QAction* actInvisible = nullptr;
    QAction* actDoNotDisturb = nullptr;
    QTimer* timMCblinker = nullptr;
    QIcon dndOffGlyph_;

    std::vector<std::string> FOnlineUids;
    std::vector<std::string> FOfflineUids;
    int FOnlinePalCount = 0;
    bool FReloadOnline = false;
    std::string FMiniProfileUid;
    bool FBlinkOn = false;
    bool FSettingPalAuth = false;
    // The row being renamed in place, and its caption before.
    QTreeWidgetItem* FEditRow = nullptr;
    QString FEditCaption;
    // Cut before the controls are torn down: a closing editor may still commit.
    TScopedConnections palConnections_;
};
