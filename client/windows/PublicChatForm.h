#pragma once
// The room chat window (frmPublicChat, caption "Chat"): the users connected in the room, every
// line of the room's public chat (the users' and the engine's system lines), and the line the
// user sends, to everybody or, in private mode, only to the users marked in the list. The main
// window keeps the one window; closing it only hides it, rows and lines included.
//
// Lines leave through the call manager (the global CallMan); names and lines are plain text.
#include "ChatBounds.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolButton;
namespace vcl {
class ListView;
class RollPanel;
} // namespace vcl

// A user connected in the room: row i of lvUsers shows record i of the window's users.
struct TPublicChatUser {
    std::string Name;
    // 20 hexadecimal digits.
    std::string UserID;
    int ChanId = -1;
};

class TLineBoundValidator;

class TfrmPublicChat : public QWidget {
    Q_OBJECT
public:
    // The images of lvUsers' rows: whether the row's user receives private lines.
    enum TUserImage : int { uiNotRecipient = 0, uiRecipient = 1 };
    // The name of the engine's own lines.
    static constexpr const char* SystemName = "<<SYS>>";
    static constexpr const char* PromptText = "[ Type here and press Enter to send text ]";
    static constexpr const char* HelpTopic = "HCI_PUBLICCHAT";
    static constexpr const char* RoomLeftText = " You have left the room.";
    // Between the name and the text of a line as shown.
    static constexpr const char* NameSeparator = ":  ";
    // Room kept for the own name while the engine tells none.
    static constexpr int UnknownNameRoom = 64;
    // Once memoIn is past a bound, this much more of it goes with the excess, so that a run of
    // short lines drops its first lines a batch at a time rather than one at each line.
    static constexpr int DropSlackLines = ChatBounds::MaxLinesShown / 8;
    static constexpr int DropSlackUnits = ChatBounds::MaxPaneShown / 8;

    explicit TfrmPublicChat(QWidget* parent = nullptr);

    // Appends "Name:  Text" to memoIn, cut to the shown line bound; a system line of the kinds the
    // boxes suppress is dropped. memoIn keeps the last lines up to the pane's bounds on units and
    // lines, below a line saying how many earlier lines are not shown. The lines of one turn of
    // the loop are held and shown together at its end, as one edit.
    void AddLine(const std::string& Name, const std::string& Text);
    // Brings memoIn up to date now rather than at the end of the loop's turn.
    void ShowReceivedLines();
    // Appends a row, not marked as a recipient.
    void AddUser(const std::string& Name, const std::string& UserID, int ChanId);
    // True and the user's name when a row has the channel; Name is left alone otherwise.
    bool FindUserByChannel(int ChanId, std::string& Name) const;
    // Deletes the first row with the channel; an unknown channel changes nothing.
    void RemoveUser(int ChanId);
    // Sends the text of txtSend, an empty one too, after setting the recipients afresh.
    void SendLine();
    // Lines are typed only in a room, whose chat takes them: outside one txtSend is disabled.
    void SetInRoom(bool InRoom);
    // The most UTF-16 units txtSend takes: the own line as shown, the own name in front, fits
    // the shown line bound. An edit past it is refused and lblLineBound says so.
    qsizetype LineBound() const;
    // The room was left: its users go, a system line says so, and txtSend waits for the next room.
    void RoomLeft();

    const std::vector<TPublicChatUser>& Users() const { return users_; }

    // A click on a row flips its mark; the user menu's items act on the selected row only.
    void lvUsersClick();
    void SendQuickMessageClick();
    void ViewProfileClick();
    void HangUpClick();

    vcl::RollPanel* pnlUsers = nullptr;
    vcl::ListView* lvUsers = nullptr;
    QCheckBox* chkPrivate = nullptr;
    QToolButton* btnHelpPrivate = nullptr;
    QSplitter* Splitter1 = nullptr;
    QPlainTextEdit* memoIn = nullptr;
    QMenu* pumMemo = nullptr;
    QLineEdit* txtSend = nullptr;
    // Hidden until an edit of txtSend is refused for its length.
    QLabel* lblLineBound = nullptr;
    QCheckBox* chkNoConMessages = nullptr;
    QCheckBox* chkNoDisMessages = nullptr;
    QMenu* spumUsers = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void BuildMenus();
    // Holds a received line of '\n' breaks for ShowReceivedLines, keeping only what the pane's
    // bounds would keep of the held lines.
    void HoldReceived(const QString& Line);
    // Drops the first held lines past the pane's bounds, counting them.
    void TrimHeld();
    void ForgetHeld();
    // The first lines go while memoIn holds more than the pane's bounds; the line above the rest
    // counts them.
    void DropScrollBack();
    // Empties memoIn, the count of the lines not shown too.
    void ClearLines();
    // The selected row's index into users_, or -1.
    int SelectedIndex() const;
    // Sets txtSend's bound for the own name the engine tells now.
    void UpdateLineBound();
    void LineRefused(qsizetype Length);

    std::vector<TPublicChatUser> users_;
    TLineBoundValidator* lineBound_ = nullptr;
    // The lines that went from the top of memoIn; when there are any, memoIn's first line says so.
    qint64 earlierLines_ = 0;
    // The received lines not shown yet, '\n' between them, and the count of those dropped before
    // them; the timer shows them at the end of the loop's turn.
    QString heldLines_;
    qsizetype heldBreaks_ = 0;
    qint64 heldDropped_ = 0;
    QTimer* showTimer_ = nullptr;
};
