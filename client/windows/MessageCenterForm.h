#pragma once
// The message center (frmMessageCenter): the users with whom quick messages were exchanged, the
// unread messages and each user's saved ones, with the commands on them, and below the lists the
// viewer of the selected message (text, picture, recording, server download, pal authorisation
// answers). There is one at a time; the main window creates it, wires the managers' message
// events to it and frees it at exit.
//
// The class is split by subject: MessageCenterForm.cpp (the window, its lists and commands),
// MessageCenterFormViewer.cpp (showing, playing and downloading the selected message).
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

#include "ScopedConnections.h"

class QAction;
class QCheckBox;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QTextEdit;
class QTimer;
class QToolButton;
class QTreeWidgetItem;
class QWidget;
class TkavioMessageItem;
class TVideoImage;
namespace richtext {
class Viewer;
}
namespace vcl {
class ListView;
class RollPanel;
} // namespace vcl

class TfrmMessageCenter : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMessageCenter(QWidget* parent = nullptr);
    ~TfrmMessageCenter() override;

    // Row images of lvUsers.
    enum UserImage : int { UserImageUnread = 0, UserImageUser = 1, UserImageIgnored = 2 };
    // Row images of lvUnread: the index entry's read state.
    enum RowState : int {
        RowNew = 1,
        RowRead = 2,
        RowReplied = 3,
        RowForwarded = 4,
        RowOnServer = 5,
    };
    // Row images of lvMsg.
    enum MessageImage : int { MessageReceived = 0, MessageSent = 1 };

    // ---- the window, its lists and commands (MessageCenterForm.cpp) ----
    // The managers' events, wired by the main window.
    void AddUser(const std::string& Name, const std::string& UID);
    void AddUnread(const TkavioMessageItem& Item);
    void AddMessageRow(const std::string& Body, const std::string& Date, const std::string& MessageId,
                       bool Sent);
    void MessageListDone();
    // Called by the main window and the ignore list.
    void ReloadUsers();
    void SetUserIgnored(const std::string& UID, bool Ignore);
    // Called by the window manager and the main window; nothing to do here.
    void ApplyFont() {}
    void NotifyUnread() {}

    // Every menu item and speed button, by its tag.
    void OnMenuCommand(int Tag);
    bool IsUnreadView() const;
    std::string GetSelectedUid() const;
    std::string GetSelectedMessageId() const;
    std::string GetSelectedUserName() const;
    void ShowUserView();
    // Row's image becomes State (and the index entry's read state with it); -1 takes the
    // entry's state; without an entry the row shows as new.
    void SetRowState(QTreeWidgetItem* Row, const std::string& MessageId, int State);
    void UpdateCommands();
    void UpdateCountLabel();
    void UpdateRefuseBox();
    void DeleteSelected();
    void SaveSelected();
    void Reply();
    void WriteMessage();
    void Forward();
    void CallSender();
    void DeleteUsers();
    // Selects every row of the visible message list without selection events.
    void SelectAllMessages();
    // Refused at exit when the user cancelled the question about unsaved messages.
    bool CloseCancelled() const { return FCloseCancelled; }

    // ---- the viewer (MessageCenterFormViewer.cpp) ----
    // Builds the viewer area into Host (called once by the constructor).
    void CreateViewer(QWidget* Host);
    void ShowMessage();
    void ClearView();
    void PlayMessage(bool Preview);
    void StopMessage();
    void ViewStopped(int ViewId);
    void ServerMessageStatus(int FetchId, int Code, const std::string& MessageId);
    void ServerMessageProgress(int FetchId, const char* Text, int Percent);
    void AnswerPalAuthorization(bool Accept);
    void OpenLink(const QString& Link);
    // Inserts Insertion right after Text's opening body tag (AfterOpening) or before its end
    // tag; without the tag Text is left as it is.
    static std::string InsertIntoBody(std::string Text, const std::string& Insertion, bool AfterOpening);
    void DisplayText(const std::string& Text, bool Extended, bool PlainOnly);
    // Shows an unread message's raw body under its header and the note of its special kind,
    // and keeps the text that Forward uses.
    void ShowUnreadBody(const std::string& Header, std::string Raw, bool HasAttachment, int Kind);
    void ShowAttachment(bool Saved, const std::string& Attachment);
    // Shows a quick message's picture file (rows bottom-up, red and blue exchanged) upright.
    bool LoadPicture(const std::string& File);
    // The view the main window draws playback frames of into imgVideo.
    int ViewUIId() const { return FUIId; }
    // Draws a frame of the played message into imgVideo, centred in pnlVideoHost.
    void DrawFrame(const void* Pixels, int Width, int Height, int BytesPerPixel);

    // ---- controls ----
    // Speed buttons.
    QToolButton* btnShowDir = nullptr;
    QToolButton* btnProfile = nullptr;
    QToolButton* btnReply = nullptr;
    QToolButton* btnAddPal = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnCall = nullptr;
    QToolButton* btnDeleteMessage = nullptr;
    QToolButton* btnSaveMessage = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* miPanic = nullptr;
    // Menu items (objectName = the field's name).
    QAction* miDeleteUnsaved = nullptr; // 101
    QAction* miSaveAll = nullptr;       // 102
    QAction* miClose = nullptr;         // 103
    QAction* miDeleteRead = nullptr;    // 104
    QAction* miPlay = nullptr;          // 201
    QAction* miStop = nullptr;          // 202
    QAction* miReply = nullptr;         // 203
    QAction* miDelete = nullptr;        // 204
    QAction* miSave = nullptr;          // 205
    QAction* miForward = nullptr;       // 206
    QAction* miCall = nullptr;          // 301
    QAction* miAddPal = nullptr;        // 302
    QAction* miIgnoreList = nullptr;    // 303
    QAction* miViewProfile = nullptr;   // 304
    QMenu* pumUsers = nullptr;
    QMenu* pumMessages = nullptr;
    // Lists.
    vcl::RollPanel* pnlUserListHost = nullptr;
    vcl::ListView* lvUsers = nullptr;
    QCheckBox* chkShowSentMessages = nullptr;
    QLabel* lblMsgCount = nullptr;
    QCheckBox* chkShowSavedMsgs = nullptr;
    vcl::ListView* lvUnread = nullptr;
    vcl::ListView* lvMsg = nullptr;
    QTimer* timerDeselect = nullptr;
    // Viewer area.
    QWidget* pnlVideoHost = nullptr;
    TVideoImage* imgVideo = nullptr;
    richtext::Viewer* rvMessage = nullptr;
    // Plain text, laid out only where shown: it never is.
    QPlainTextEdit* memoBody = nullptr;
    QWidget* pnlRejectMessages = nullptr;
    QCheckBox* chkRefuse = nullptr;
    QWidget* pnlPalAuthAccept = nullptr;
    QPushButton* btnAccept = nullptr;
    QPushButton* btnReject = nullptr;
    QProgressBar* sgDownloadServerMessage = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Window half helpers (MessageCenterForm.cpp).
    QWidget* BuildCommandBar();
    QWidget* BuildUserPane();
    QWidget* BuildMessagePane();
    void BuildPopups();
    // A menu item that runs the command Tag through OnMenuCommand.
    QAction* AddCommand(QMenu* Menu, const char* Name, const QString& Caption, int Tag);
    void InstallKeyPreview();
    // The window's key rules; true when the key was taken.
    bool PreviewKey(QKeyEvent* e);
    void FirstActivation();
    void lvUsersSelectItem(QTreeWidgetItem* Row, bool Selected);
    void lvUnreadSelectItem(bool Selected);
    void lvMsgSelectItem(bool Selected);
    void timerDeselectTimer();
    void chkShowSavedMsgsClick();
    void pnlUserListHostRolled();
    void chkRefuseClick();
    void SelectFirstUserRow();
    void EnableUsersPopup();
    void EnableMessagesPopup();
    void ResizeColumns();
    QTreeWidgetItem* SelectedUserRow() const;
    vcl::ListView* VisibleList() const;
    // Name and location from an unread row's caption "name@location".
    static void SplitCaption(const QTreeWidgetItem* Row, std::string& Name, std::string& Location);
    bool ProgramExiting() const;

    // Unread rows by message id, so a list of thousands is not searched per message.
    std::unordered_map<std::string, QTreeWidgetItem*> FUnreadRows;
    QAction* miWriteMessage = nullptr;
    QAction* miDeleteUser = nullptr;
    QAction* miUserDetails = nullptr;
    QAction* miUserProfile = nullptr;
    QAction* miPopupReply = nullptr;
    QAction* miPopupForward = nullptr;
    QAction* miPopupDetails = nullptr;
    QAction* miPopupProfile = nullptr;

    // Own fields.
    bool FFirstActivation = true;
    bool FSuppressRefuse = false;
    bool FRefuseBusy = false;
    bool FBulkSelect = false;
    bool FAddingUsers = false;
    bool FSavedToggle = false;
    bool FCloseCancelled = false;
    int FLastUserIndex = 0;
    // Viewer fields.
    QMenu* pumRich = nullptr;
    // The frame bitmap while the main window has none.
    QImage FOwnBitmap;
    int FViewId = -1;
    int FUIId = -1;
    int FFetchId = -1;
    bool FShownOnce = false;
    std::string FLastText;
    bool FRichView = true;
    // Stops and deletes the running view; its ids become -1.
    void DeleteView();
};
