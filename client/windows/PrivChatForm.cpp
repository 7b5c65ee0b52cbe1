#include "PrivChatForm.h"

#include "ChatBounds.h"
#include "ChatFont.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOWinMan.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "KeystrokeMemo.h"
#include "VclApplication.h"
#include "kavioCallMan.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using KeystrokePositions::Span;

const char* const PositionName = "frmPrivChat";
const char* const HelpTopic = "HCI_PRIVATECHAT";
const char* const IniSection = "PrivChat";
const char* const IniRemoteHeight = "MemoRemote";
constexpr int RemotePaneHeight = 91;
constexpr int SmallestShrinkingSize = 8;
// Codes 7..14 and 31..127 travel; the rest is taken as a command or dropped.
constexpr int FirstSentControl = 7;
constexpr int LastSentControl = 14;
constexpr int FirstSentPrintable = 31;
constexpr int LastSentPrintable = 127;
constexpr int NoCharacter = -1;
constexpr int CtrlBackspace = 127;
constexpr int CtrlReturn = TfrmPrivChat::chLineFeed;
constexpr int CharCodeMask = 0xFF;
// A paste types this many characters, or a quarter of the line it types into when that is more,
// before they show and the loop takes a turn.
constexpr qsizetype PasteSliceCharacters = 256;
constexpr qsizetype PasteSliceOfLine = 4;

TfrmKAV2Main* mainWindow() {
    return TfrmKAV2Main::Current();
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

QWidget* pane(QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// A pane's row: its buttons in a column at the left; the caller adds the rest.
QHBoxLayout* paneLayout(QWidget* pane, std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    for (QWidget* b : buttons)
        column->addWidget(b);
    column->addStretch();
    row->addLayout(column);
    return row;
}

// The character a key press types, as the keystroke protocol numbers it; NoCharacter for keys
// that type none (caret keys, function keys, Alt combinations).
int characterOf(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (mods & Qt::AltModifier)
        return NoCharacter;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? CtrlReturn : TfrmPrivChat::chReturn;
    case Qt::Key_Backspace:
        return ctrl ? CtrlBackspace : TfrmPrivChat::chBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return '\t';
    case Qt::Key_Escape:
        return TfrmPrivChat::chEscape;
    default:
        break;
    }
    if (ctrl) {
        if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
            return key->key() - Qt::Key_A + 1;
        return NoCharacter;
    }
    const QString text = key->text();
    return text.size() == 1 ? text.at(0).unicode() : NoCharacter;
}

bool isCaretKey(int key) {
    switch (key) {
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool isSent(int code) {
    return (code >= FirstSentControl && code <= LastSentControl) ||
           (code >= FirstSentPrintable && code <= LastSentPrintable);
}

// The text one character types; a line break as a new line.
QString characterText(int code) {
    if (code == TfrmPrivChat::chReturn || code == TfrmPrivChat::chLineFeed)
        return QStringLiteral("\n");
    return QString(QChar(static_cast<char16_t>(code)));
}

// The hourglass over the application while it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TfrmPrivChat::TfrmPrivChat(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmPrivChat");
    setWindowTitle("Private Chat");
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(300, 300);
    resize(462, 271);
    BuildControls();

    remoteViewTimer_ = new QTimer(this);
    remoteViewTimer_->setSingleShot(true);
    // The commands of one turn of the loop are shown together, at its end.
    remoteViewTimer_->setInterval(0);
    connect(remoteViewTimer_, &QTimer::timeout, this, &TfrmPrivChat::ShowRemoteText);

    // Creation.
    RemoteSelStart = 0;
    RemoteSelEnd = 0;
    ApplyFonts();
    PlaceWindow();
}

TfrmPrivChat::~TfrmPrivChat() {
    if (Settings)
        KWIni::WriteInteger(Settings->IniFile, IniSection, IniRemoteHeight, memoRemote->height());
    KWFormUtils::SaveFormPositionAs(this, PositionName);
}

void TfrmPrivChat::BuildControls() {
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("splitter");
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    main->addWidget(splitter, 1);

    pnlRemote = pane(splitter, "pnlRemote");
    btnRemoteFontInc = toolButton(pnlRemote, "btnRemoteFontInc", "A+", "Increase Their Font Size");
    btnRemoteFontDec = toolButton(pnlRemote, "btnRemoteFontDec", "A-", "Decrease Their Font Size");
    auto* remote = paneLayout(pnlRemote, {btnRemoteFontInc, btnRemoteFontDec});
    memoRemote = new TKeystrokeMemo(pnlRemote);
    memoRemote->setObjectName("memoRemote");
    memoRemote->setReadOnly(true);
    memoRemote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memoRemote->setMinimumHeight(20);
    memoRemote->setUndoRedoEnabled(false);
    memoRemote->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    remote->addWidget(memoRemote, 1);

    pnlLocal = pane(splitter, "pnlLocal");
    btnLocalFontInc = toolButton(pnlLocal, "btnLocalFontInc", "A+", "Increase Your Font Size");
    btnLocalFontDec = toolButton(pnlLocal, "btnLocalFontDec", "A-", "Decrease Your Font Size");
    btnClearText = toolButton(pnlLocal, "btnClearText", "Clear", "Clear Text");
    auto* local = paneLayout(pnlLocal, {btnLocalFontInc, btnLocalFontDec, btnClearText});
    auto* typing = new QVBoxLayout;
    lblTypeHere = new QLabel("Type your text below: (Text is sent character by character)", pnlLocal);
    lblTypeHere->setObjectName("lblTypeHere");
    typing->addWidget(lblTypeHere);
    memoLocal = new TKeystrokeMemo(pnlLocal);
    memoLocal->setObjectName("memoLocal");
    memoLocal->setMinimumHeight(40);
    typing->addWidget(memoLocal, 1);
    local->addLayout(typing, 1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({RemotePaneHeight, height() - RemotePaneHeight});

    pnlBtnHost = new QWidget(this);
    pnlBtnHost->setObjectName("pnlBtnHost");
    auto* bar = new QHBoxLayout(pnlBtnHost);
    bar->setContentsMargins(0, 0, 0, 0);
    btnHelp = toolButton(pnlBtnHost, "btnHelp", "?", "Open Help for this window");
    btnHangup = button(pnlBtnHost, "btnHangup", "Hangup", "Hangup this call");
    btnProfile = button(pnlBtnHost, "btnProfile", "Profile", "Show Users Profile");
    btnProfile->setEnabled(false);
    btnBell = toolButton(pnlBtnHost, "btnBell", "Bell", "Send Bell Attention Sound to Other User");
    bar->addWidget(btnHelp);
    bar->addStretch();
    for (QWidget* b : std::initializer_list<QWidget*>{btnHangup, btnProfile, btnBell})
        bar->addWidget(b);
    main->addWidget(pnlBtnHost);

    pumRemote = new QMenu(memoRemote);
    pumRemote->setObjectName("pumRemote");
    pumRemote->addAction("Copy", memoRemote, &QPlainTextEdit::copy);
    pumRemote->addAction("Select All", memoRemote, &QPlainTextEdit::selectAll);
    connect(memoRemote, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pumRemote->popup(memoRemote->mapToGlobal(at)); });
    pumLocal = new QMenu(memoLocal);
    pumLocal->setObjectName("pumLocal");
    pumLocal->addAction("Copy", memoLocal, &QPlainTextEdit::copy);
    pumLocal->addAction("Paste", this, [this] {
        memoLocal->Select({memoLocal->Selection().Start, 0});
        PasteFromClipboard();
    });
    connect(memoLocal, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pumLocal->popup(memoLocal->mapToGlobal(at)); });

    memoLocal->OnKeyPress = [this](QKeyEvent* key) { return LocalKeyPress(key); };
    memoLocal->OnKeyRelease = [this](QKeyEvent* key) { return LocalKeyRelease(key); };
    memoLocal->OnMouseDown = [this] { SendCaret(); };
    memoLocal->OnMouseUp = [this] {
        SendCaret();
        SendSelection();
    };
    memoRemote->OnKeyPress = [this](QKeyEvent* key) { return RemoteKeyPress(key); };

    connect(btnHangup, &QPushButton::clicked, this, &TfrmPrivChat::btnHangupClick);
    connect(btnProfile, &QPushButton::clicked, this, &TfrmPrivChat::btnProfileClick);
    connect(btnBell, &QToolButton::clicked, this, &TfrmPrivChat::btnBellClick);
    connect(btnClearText, &QToolButton::clicked, this, &TfrmPrivChat::btnClearTextClick);
    connect(btnHelp, &QToolButton::clicked, this, [] { FormControls::ShowHelpTopic(HelpTopic); });
    FormControls::HelpKey(this, HelpTopic);
    const auto fontButton = [this](QToolButton* b, TKAV2Font TKAV2Settings::*font, int step) {
        connect(b, &QToolButton::clicked, this, [this, font, step] {
            if (Settings)
                ChangeFontSize((*Settings).*font, step);
        });
    };
    fontButton(btnLocalFontInc, &TKAV2Settings::LocalFont, 2);
    fontButton(btnLocalFontDec, &TKAV2Settings::LocalFont, -2);
    fontButton(btnRemoteFontInc, &TKAV2Settings::RemoteFont, 2);
    fontButton(btnRemoteFontDec, &TKAV2Settings::RemoteFont, -2);
}

// ---- Placement --------------------------------------------------------------------------------

void TfrmPrivChat::PlaceWindow() {
    if (KWFormUtils::RestoreFormPositionAs(this, PositionName, true, false)) {
        if (Settings)
            RemoteMemoLayout();
        return;
    }
    QWidget* main = vcl::Application::instance().mainForm();
    if (!main)
        return;
    const QRect frame = main->frameGeometry();
    const KWFormUtils::Rect area = KWFormUtils::GetWorkAreaOf(main);
    const int below = area.Bottom - (frame.top() + frame.height());
    const int h = frameGeometry().height();
    KWFormUtils::PlaceFrameAt(this, frame.left(), below > h ? frame.top() + frame.height() : frame.top() - h);
}

void TfrmPrivChat::RemoteMemoLayout() {
    const int wanted = KWIni::ReadInteger(Settings->IniFile, IniSection, IniRemoteHeight, 0);
    if (wanted <= 0)
        return;
    layout()->activate();
    // The remote box's height, kept only where the local pane still has its room.
    const int extra = pnlRemote->height() - memoRemote->height();
    const int total = splitter->height() - splitter->handleWidth();
    const int localMinimum = pnlLocal->minimumSizeHint().height();
    if (wanted + extra > total - localMinimum)
        return;
    splitter->setSizes({wanted + extra, total - wanted - extra});
}

void TfrmPrivChat::showEvent(QShowEvent* e) {
    if (!ShownOnce) {
        ShownOnce = true;
        PlaceWindow();
        // The user types at once: the local box has the focus when the window is activated.
        memoLocal->setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(e);
}

// ---- Peer and fonts ---------------------------------------------------------------------------

void TfrmPrivChat::SetPeerName(const std::string& Name) {
    PeerName = Name;
    setWindowTitle(QString::fromStdString(Name));
}

void TfrmPrivChat::SetPeerUid(const std::string& UserID) {
    PeerUid = UserID;
    if (PeerUid.size() > 2)
        btnProfile->setEnabled(true);
}

void TfrmPrivChat::ApplyFonts() {
    if (!Settings)
        return;
    ApplyChatFont(memoRemote, Settings->RemoteFont);
    ApplyChatFont(memoLocal, Settings->LocalFont);
}

void TfrmPrivChat::ChangeFontSize(TKAV2Font& Font, int Step) {
    if (Step > 0 || Font.Size > SmallestShrinkingSize)
        Font.Size += Step;
    KAVIOWinMan::ApplyChatFonts();
    memoLocal->setFocus();
}

// ---- Buttons ----------------------------------------------------------------------------------

void TfrmPrivChat::btnHangupClick() {
    if (TfrmKAV2Main* main = mainWindow())
        if (main->CloseVideoChannel(UIId))
            endRequested_ = true;
    close();
}

void TfrmPrivChat::btnProfileClick() {
    if (PeerUid.empty()) {
        btnProfile->setEnabled(false);
        return;
    }
    KAVIOWinMan::ShowProfile(PeerUid);
}

void TfrmPrivChat::btnBellClick() {
    Send(cmdBell);
}

void TfrmPrivChat::btnClearTextClick() {
    memoLocal->clear();
    Send(cmdClear);
    memoLocal->setFocus();
}

// ---- Closing ----------------------------------------------------------------------------------

void TfrmPrivChat::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (released_)
        return;
    if (TfrmKAV2Main* main = mainWindow())
        main->PlaySoundEvent("CallEnded");
    if (CallMan && CallMan->DestroyChannel(ChannelId))
        endRequested_ = true;
    // No report will come for a channel that is already gone.
    if (!endRequested_ && !KAVIOWinMan::RemovePrivateChat(ChannelId))
        Release();
}

void TfrmPrivChat::Release() {
    released_ = true;
    hide();
    deleteLater();
}

void TfrmPrivChat::keyReleaseEvent(QKeyEvent* e) {
    // Every release the boxes and buttons leave unused ends here, once: the panic key among them.
    if (TfrmKAV2Main* main = mainWindow())
        main->HandlePanicKey(e->key(), e->modifiers());
    QWidget::keyReleaseEvent(e);
}

// ---- Sending ----------------------------------------------------------------------------------

void TfrmPrivChat::Send(TCommand Letter, int P3, int P4) {
    if (TfrmKAV2Main* main = mainWindow())
        main->CommandFromKeyboard(UIId, Letter, P3, P4, nullptr, 0);
}

void TfrmPrivChat::SendCaret() {
    Send(cmdMove, KeystrokePositions::ToWire(memoLocal->Breaks(), memoLocal->Selection().Start));
}

void TfrmPrivChat::SendSelection() {
    const Span wire = KeystrokePositions::ToWire(memoLocal->Breaks(), memoLocal->Selection());
    Send(cmdSelect, wire.Start, wire.Length);
}

bool TfrmPrivChat::TypeCharacter(int Code) {
    if (Code == chEscape) {
        typedAhead_.clear();
        memoLocal->clear();
        Send(cmdClear);
        return false;
    }
    if (Code == chBackspace) {
        InsertTypedAhead();
        return Erase(false);
    }
    if (isSent(Code)) {
        Send(cmdKey, Code);
        TypeLocally(Code);
        return true;
    }
    if (Code == chPaste && !Pasting)
        PasteFromClipboard();
    return false;
}

void TfrmPrivChat::TypeLocally(int Code) {
    typedAhead_ += characterText(Code);
    // A paste's characters go in a slice at a time: the box lays out its line again at each edit.
    if (!holdTyped_)
        InsertTypedAhead();
}

void TfrmPrivChat::InsertTypedAhead() {
    if (typedAhead_.isEmpty())
        return;
    QTextCursor cursor = memoLocal->textCursor();
    cursor.insertText(typedAhead_);
    memoLocal->setTextCursor(cursor);
    typedAhead_.clear();
}

bool TfrmPrivChat::Erase(bool Forward) {
    QTextCursor cursor = memoLocal->textCursor();
    const bool selected = cursor.hasSelection();
    if (!selected)
        cursor.movePosition(Forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                            QTextCursor::KeepAnchor);
    if (!cursor.hasSelection())
        return false;
    // The peer's backspace never deletes a selection; its Delete does.
    if (selected || Forward)
        Send(cmdDelete);
    else
        Send(cmdKey, chBackspace);
    cursor.removeSelectedText();
    memoLocal->setTextCursor(cursor);
    return true;
}

bool TfrmPrivChat::LocalKeyPress(QKeyEvent* Key) {
    if (Key->matches(QKeySequence::Copy)) {
        memoLocal->copy();
        return true;
    }
    // Each press of Delete, held or with modifiers, deletes as the peer's Delete does and tells
    // it at once: a held key repeats its press, not its release.
    if (Key->key() == Qt::Key_Delete) {
        Erase(true);
        return true;
    }
    const int code = characterOf(Key);
    if (code != NoCharacter) {
        TypeCharacter(code);
        return true;
    }
    // Caret keys act in the box; their release tells the peer.
    const bool moves =
        isCaretKey(Key->key()) || Key->key() == Qt::Key_PageUp || Key->key() == Qt::Key_PageDown;
    return !moves;
}

bool TfrmPrivChat::LocalKeyRelease(QKeyEvent* Key) {
    // A held key repeats its press, not its release.
    if (Key->isAutoRepeat())
        return isCaretKey(Key->key()) || Key->key() == Qt::Key_Delete;
    if (isCaretKey(Key->key())) {
        SendCaret();
        if (memoLocal->Selection().Length > 0)
            SendSelection();
        return true;
    }
    // Delete told the peer at its press.
    return Key->key() == Qt::Key_Delete;
}

bool TfrmPrivChat::RemoteKeyPress(QKeyEvent* Key) {
    if (Key->matches(QKeySequence::Copy)) {
        memoRemote->copy();
        return true;
    }
    return false;
}

// ---- Paste ------------------------------------------------------------------------------------

void TfrmPrivChat::PasteFromClipboard() {
    if (Pasting)
        return;
    PasteText(QApplication::clipboard()->text());
}

void TfrmPrivChat::PasteText(const QString& Text) {
    if (Pasting)
        return;
    Pasting = true;
    const QPointer<TfrmPrivChat> self(this);
    {
        const WaitCursor wait;
        // A CR LF pair types as CR and a space; a line feed on its own (the line end of this
        // system's clipboard) as CR.
        QString text = Text;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == QChar('\n'))
                text[i] = i > 0 && Text[i - 1] == QChar('\r') ? QChar(' ') : QChar('\r');
        memoLocal->Select({memoLocal->Selection().Start, 0});
        qsizetype slice = PasteSliceLength();
        for (const QChar ch : text) {
            holdTyped_ = true;
            TypeCharacter(ch.unicode());
            holdTyped_ = false;
            if (--slice > 0)
                continue;
            InsertTypedAhead();
            // Received commands, timers and keys run between the slices; any of them may end
            // the chat.
            QCoreApplication::processEvents();
            if (!self || self->released_)
                break;
            slice = PasteSliceLength();
        }
    }
    if (self) {
        InsertTypedAhead();
        Pasting = false;
    }
}

qsizetype TfrmPrivChat::PasteSliceLength() const {
    // A slice grows with the line it goes into, so that laying the line out again costs each
    // character the same however long the line grows.
    return std::max<qsizetype>(PasteSliceCharacters,
                               memoLocal->textCursor().block().length() / PasteSliceOfLine);
}

// ---- Receiving --------------------------------------------------------------------------------

void TfrmPrivChat::ApplyRemoteCommand(int /*UIId*/, const char* Com, int P3, int P4, const char* P5, int P6) {
    using Position = TRemoteChatText::Position;
    const char letter = Com ? *Com : '\0';
    // The peer's caret; positions are clamped, as the text may have changed since.
    const Position start = remoteText_.Clamp(RemoteSelStart);
    const Position end = std::max(start, remoteText_.Clamp(RemoteSelEnd));
    TRemoteChatText::Span sel{start, end - start};
    switch (letter) {
    case cmdBell:
        if (TfrmKAV2Main* main = mainWindow())
            main->PlaySoundEvent("PrivateChatBell");
        break;
    case cmdClear:
        remoteText_.Clear();
        sel = {};
        break;
    case cmdDelete:
        // Whole characters, as our own Delete takes them.
        remoteText_.Replace(start, (end > start ? end : remoteText_.NextCharacter(start)) - start, {});
        sel = {start, 0};
        break;
    case cmdKey: {
        const int code = P3 & CharCodeMask;
        if (code == chBackspace) {
            // The whole character before the caret; a break goes as one, being the peer's CR LF.
            const Position at = remoteText_.PreviousCharacter(start);
            remoteText_.Replace(at, start - at, {});
            sel = {at, 0};
        } else {
            remoteText_.Replace(start, end - start, characterText(code));
            sel = {start + 1, 0};
        }
        break;
    }
    case cmdMove:
        sel = {remoteText_.FromWire(P3), 0};
        break;
    case cmdSelect:
        sel = remoteText_.FromWire(P3, P4);
        break;
    case cmdText: {
        const Position inserted = remoteText_.ReplaceUtf8(
            start, end - start, std::string_view(P5 ? P5 : "", P5 ? std::max(P6, 0) : 0));
        sel = remoteText_.FromWire(remoteText_.ToWire(start + inserted), P6);
        break;
    }
    default:
        // Nothing changes, but the box shows where the peer stands.
        ShowRemoteLater();
        return;
    }
    RemoteSelStart = sel.Start;
    RemoteSelEnd = sel.Start + sel.Length;
    ShowRemoteLater();
}

void TfrmPrivChat::ShowRemoteLater() {
    if (!remoteViewTimer_->isActive())
        remoteViewTimer_->start();
}

void TfrmPrivChat::ShowRemoteText() {
    remoteViewTimer_->stop();
    TRemoteChatText::View view = remoteText_.Shown(RemoteSelStart);
    // The box takes the commands since it was last shown together, and only where the view
    // changed: the line counting the earlier lines is replaced on its own, the lines that
    // scrolled back go, then the part of the rest that differs is replaced, so the lines that
    // stay are not laid out again.
    const QStringView header = QStringView(view.Text).first(view.Body);
    qsizetype dropped = 0;
    if (!view.Lines.empty()) {
        const auto same = std::lower_bound(shown_.Lines.begin(), shown_.Lines.end(), view.Lines.front().From,
                                           [](const auto& line, auto from) { return line.From < from; });
        if (same != shown_.Lines.end() && same->From == view.Lines.front().From)
            dropped = std::max(0, (same->At - shown_.Body) - (view.Lines.front().At - view.Body));
    }
    const QStringView before = QStringView(shown_.Text).sliced(shown_.Body + dropped);
    const QStringView after = QStringView(view.Text).sliced(view.Body);
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype head =
        std::mismatch(before.begin(), before.begin() + common, after.begin()).first - before.begin();
    qsizetype tail = std::mismatch(before.rbegin(), before.rbegin() + (common - head), after.rbegin()).first -
                     before.rbegin();
    // A character is replaced whole, never half of a surrogate pair.
    while (head > 0 && ((head < before.size() && before[head].isLowSurrogate()) ||
                        (head < after.size() && after[head].isLowSurrogate())))
        --head;
    while (tail > 0 &&
           (before[before.size() - tail].isLowSurrogate() || after[after.size() - tail].isLowSurrogate()))
        --tail;
    if (header != QStringView(shown_.Text).first(shown_.Body))
        memoRemote->CursorOver({0, shown_.Body}).insertText(header.toString());
    if (dropped > 0)
        memoRemote->CursorOver({view.Body, static_cast<int>(dropped)}).removeSelectedText();
    if (head + tail < before.size() || head + tail < after.size()) {
        QTextCursor cursor = memoRemote->CursorOver(
            {view.Body + static_cast<int>(head), static_cast<int>(before.size() - tail - head)});
        cursor.insertText(after.sliced(head, after.size() - tail - head).toString());
    }
    shown_ = std::move(view);
    const int from = shown_.ViewPosition(remoteText_.Clamp(RemoteSelStart));
    memoRemote->Select({from, shown_.ViewPosition(remoteText_.Clamp(RemoteSelEnd)) - from});
}
