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
#include <QPointer>
#include <QWidget>

#include <string>

class QAction;
class QToolButton;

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
    void ShowRoomStatus(const std::string& Text);
    void AddUserToPublicChat(int ChannelId, const std::string& UID);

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
    QWidget* BuildPalPane();
    QWidget* BuildMiniProfilePane();

    // ---- Servers, rooms and users ----

    // ---- Pals, mini profile and commands ----
};
