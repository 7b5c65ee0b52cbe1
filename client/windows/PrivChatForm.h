#pragma once
// The private chat window (frmPrivChat): the text channel of a call in which every keystroke
// travels at once. The user's edits in memoLocal leave as keyboard commands through the main
// window; the peer's commands arrive through ApplyRemoteCommand and are played into memoRemote.
// The window never calls the engine itself, and never closes by itself: a close asks for the
// channel's end, and the window manager frees the window when the engine reports it.
//
// Positions sent and received count a line break as two characters (KeystrokePositions).
#include <QWidget>

#include <cstdint>
#include <string>

#include "KeystrokePositions.h"
#include "RemoteChatText.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class TKeystrokeMemo;
struct TKAV2Font;

class TfrmPrivChat : public QWidget {
    Q_OBJECT
public:
    // The command letters of the keystroke protocol.
    enum TCommand : char {
        cmdKey = 'k',
        cmdMove = 'm',
        cmdSelect = 's',
        cmdDelete = 'd',
        cmdClear = 'c',
        cmdBell = 'b',
        cmdText = 'p',
    };
    // Character codes with a meaning of their own.
    enum TCharCode : int {
        chBackspace = 8,
        chLineFeed = 10,
        chReturn = 13,
        chPaste = 22,
        chEscape = 27,
    };

    explicit TfrmPrivChat(QWidget* parent = nullptr);
    // Keeps the remote pane's height and the window's position.
    ~TfrmPrivChat() override;

    void SetPeerName(const std::string& Name);
    void SetPeerUid(const std::string& UserID);
    void ApplyFonts();
    // One command of the peer: the letter is the first character of Com; P5 is P6 bytes long and
    // read only during the call. The ui id is not used here.
    // Every command applies to the peer's text (RemoteText); memoRemote shows a bounded view of
    // its end, made once for all the commands of a turn of the loop.
    void ApplyRemoteCommand(int UIId, const char* Com, int P3, int P4, const char* P5, int P6);
    const TRemoteChatText& RemoteText() const { return remoteText_; }
    // Brings memoRemote up to date now rather than at the end of the loop's turn.
    void ShowRemoteText();

    // One character reaching memoLocal, typed or pasted: sent and typed, taken as a command, or
    // dropped. True when it was sent.
    bool TypeCharacter(int Code);
    // Types out the clipboard's text character by character.
    void PasteFromClipboard();
    void PasteText(const QString& Text);

    // The window manager lets go of the window: it goes at the next turn of the loop, and a
    // paste under way stops.
    void Release();
    bool Released() const { return released_; }

    int32_t UIId = 0;
    int32_t ChannelId = 0;
    // The peer's caret and selection end in its text, as editor positions.
    int64_t RemoteSelStart = 0;
    int64_t RemoteSelEnd = 0;
    std::string PeerUid;
    std::string PeerName;
    bool ShownOnce = false;
    bool Pasting = false;

    TKeystrokeMemo* memoRemote = nullptr;
    TKeystrokeMemo* memoLocal = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* pnlRemote = nullptr;
    QWidget* pnlLocal = nullptr;
    QLabel* lblTypeHere = nullptr;
    QToolButton* btnRemoteFontInc = nullptr;
    QToolButton* btnRemoteFontDec = nullptr;
    QToolButton* btnLocalFontInc = nullptr;
    QToolButton* btnLocalFontDec = nullptr;
    QToolButton* btnClearText = nullptr;
    QWidget* pnlBtnHost = nullptr;
    QToolButton* btnHelp = nullptr;
    QPushButton* btnHangup = nullptr;
    QPushButton* btnProfile = nullptr;
    QToolButton* btnBell = nullptr;
    QMenu* pumRemote = nullptr;
    QMenu* pumLocal = nullptr;

    void btnHangupClick();
    void btnProfileClick();
    void btnBellClick();
    void btnClearTextClick();
    // Step is +2 or -2; a size of 8 or less does not shrink.
    void ChangeFontSize(TKAV2Font& Font, int Step);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void PlaceWindow();
    void Send(TCommand Letter, int P3 = 0, int P4 = 0);
    void SendCaret();
    void SendSelection();
    // memoLocal's own edit for a character that was sent; in a paste's slice it waits in
    // typedAhead_ until the slice ends.
    void TypeLocally(int Code);
    void InsertTypedAhead();
    // The characters a paste types before they show and the loop takes a turn.
    qsizetype PasteSliceLength() const;
    // Deletes memoLocal's selection, else the character after (Forward) or before the caret, and
    // sends the deletion; false when there was nothing to delete, and nothing is sent.
    bool Erase(bool Forward);
    bool LocalKeyPress(QKeyEvent* Key);
    bool LocalKeyRelease(QKeyEvent* Key);
    bool RemoteKeyPress(QKeyEvent* Key);
    void RemoteMemoLayout();
    void ShowRemoteLater();

    // Characters a paste sent and memoLocal does not hold yet, while a slice of it is typed.
    QString typedAhead_;
    bool holdTyped_ = false;
    TRemoteChatText remoteText_;
    // What memoRemote shows.
    TRemoteChatText::View shown_;
    QTimer* remoteViewTimer_ = nullptr;
    bool released_ = false;
    // The channel's end was asked for and its report is due.
    bool endRequested_ = false;
};
