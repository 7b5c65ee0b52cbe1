/*
 * Builds and runs the quick-message composer window. After the window manager sets the recipient,
 * the text or the forward details, the first activation starts a composition with the connection
 * manager. For that composition, a picture is taken at once, other attachment types wait for
 * Record, and a forward opens a forward composition instead. Record, Stop, Play, Start Over and
 * the five-second self-timer act on that composition through CompID, while ShowFrame,
 * RecordingStopped, SendProgress and SendResult take its frames and results. Send builds HTML and
 * plain bodies from the editor and hands them to the connection manager; closing asks before an
 * unsent message is dropped, then deletes the composition or cancels its send.
 */
#include "ComposeMessageForm.h"

#include "ChatFont.h"
#include "DialogService.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "Emoticons.h"
#include "ExportHtml.h"
#include "FormControls.h"
#include "Hint.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "MarkLinks.h"
#include "RollPanel.h"
#include "UserId.h"
#include "VclApplication.h"
#include "VclTag.h"
#include "Viewer.h"
#include "kavioMessageBody.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Counts the composer windows whose self-timer is counting down, across all windows. It is raised
// when a countdown starts and lowered only in StopSelfTimer, which keeps the count balanced.
int SelfTimerActive = 0;

namespace {

// With SelfTimer ticking once a second, the countdown ends after five ticks.
constexpr int SelfTimerSeconds = 5;
// The position is saved and restored under this name, so every composer window shares one saved
// position.
const char* const PositionName = "MessageComposer";
const char* const HelpTopic = "HCI_MESSAGECOMPOSER";

TfrmKAV2Main* mainWindow() {
    return TfrmKAV2Main::Current();
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// Every timer built here ticks once a second.
QTimer* timer(QObject* parent, const char* name) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(1000);
    return t;
}

} // namespace

// A top-level window that deletes itself when closed, so the destructor runs at each close.
TfrmComposeMessage::TfrmComposeMessage(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmComposeMessage");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Quick Message Composer");
    resize(570, 377);
    // btnFontColorClick calls ChooseColor for the colour prompt. A cancelled dialog gives an
    // invalid colour, which is turned into no value so that the selection keeps its colour.
    ChooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this, "Select Text Color");
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    // The controls must exist before the shortcuts and the state set below, since both use them.
    BuildControls();
    BuildShortcuts();

    // FormCreate.
    UidList.clear();
    CompID = -1;
    UIId = -1;
    // Stays "0" until StartForward sets the message to forward.
    ForwardMessageID = "0";
    StatStatus->clear();
    SpecialType = -1;
    // Picture is the default attachment unless the settings ask for no video; with no settings it
    // is Picture. The combo's index is the attachment type, so the at constants must follow the
    // item order set in BuildControls.
    cboAttachType->setCurrentIndex(Settings && Settings->NoVideo ? atNone : atPicture);
    if (!KWFormUtils::RestoreFormPositionAs(this, PositionName, true, true))
        KWFormUtils::CenterFormOnMonitorOf(this, vcl::Application::instance().mainForm());
    // True also gives the window itself the chat font.
    ApplyFont(true);
    BuildEmoticonMenu();
    // Reflects the saved NoForward choice; btnSendClick stores the new one.
    chkAllowForward->setChecked(!(Settings && Settings->NoForward));
}

// A countdown still running is stopped so that SelfTimerActive is lowered.
TfrmComposeMessage::~TfrmComposeMessage() {
    StopSelfTimer();
    KWFormUtils::SaveFormPositionAs(this, PositionName);
}

void TfrmComposeMessage::BuildControls() {
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top, 1);

    pnlVideoRollPanel = new vcl::RollPanel("Video/Picture", this);
    pnlVideoRollPanel->setObjectName("pnlVideoRollPanel");
    // imgVideo sits on this host without a layout, so ShowFrame sizes and centres it by hand.
    videoHost_ = pnlVideoRollPanel->content();
    videoHost_->setMinimumSize(176, 144);
    imgVideo = label(videoHost_, "imgVideo", {});
    imgVideo->setScaledContents(true);
    imgVideo->resize(160, 120);
    // Never shown: it only holds the emoticon strip that BuildEmoticonMenu cuts into menu icons.
    imgEmoticons = label(videoHost_, "imgEmoticons", {});
    imgEmoticons->setPixmap(QPixmap::fromImage(richtext::EmoticonStrip()));
    imgEmoticons->resize(imgEmoticons->pixmap().size());
    imgEmoticons->hide();
    top->addWidget(pnlVideoRollPanel, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    lblTo = label(this, "lblTo", "[to]");
    lblTo->setTextFormat(Qt::PlainText); // shows the peer's name
    right->addWidget(lblTo);
    cboTo = new QComboBox(this);
    cboTo->setObjectName("cboTo");
    cboTo->hide();
    right->addWidget(cboTo);
    // Hidden until StartForward.
    pnlForwardText = new QWidget(this);
    pnlForwardText->setObjectName("pnlForwardText");
    auto* forwardLayout = new QVBoxLayout(pnlForwardText);
    forwardLayout->setContentsMargins(0, 0, 0, 0);
    // The forwarded text is a peer's: shown as the message center shows it, and what is copied
    // from it leaves out the line saying the rest is not shown.
    memoForward = new richtext::Viewer(pnlForwardText);
    memoForward->setObjectName("memoForward");
    memoForward->installEventFilter(this);
    forwardLayout->addWidget(memoForward);
    pnlForwardText->hide();
    right->addWidget(pnlForwardText);

    auto* strip = new QHBoxLayout;
    right->addLayout(strip);
    btnEmoticons = toolButton(this, "btnEmoticons", "Emoticons", {});
    pumEmoticons = new QMenu(btnEmoticons);
    pumEmoticons->setObjectName("pumEmoticons");
    btnEmoticons->setMenu(pumEmoticons);
    btnEmoticons->setPopupMode(QToolButton::InstantPopup);
    strip->addWidget(btnEmoticons);
    strip->addWidget(label(this, "lblTypeHere", "Type message here:"));
    strip->addStretch();
    btnStyleBold = toolButton(this, "btnStyleBold", "B", "Bold");
    btnStyleItalic = toolButton(this, "btnStyleItalic", "I", "Italics");
    btnStyleUnderline = toolButton(this, "btnStyleUnderline", "U", "Underline");
    btnFontColor = toolButton(this, "btnFontColor", "A", "Font Color");
    // The tags 0, 1 and 2 tell btnStyleClick which style each button toggles.
    int tag = 0;
    for (QToolButton* b : {btnStyleBold, btnStyleItalic, btnStyleUnderline}) {
        vcl::setTag(b, tag++);
        connect(b, &QToolButton::clicked, this, [this, b] { btnStyleClick(b); });
        strip->addWidget(b);
    }
    strip->addWidget(btnFontColor);
    connect(btnFontColor, &QToolButton::clicked, this, &TfrmComposeMessage::btnFontColorClick);
    connect(pumEmoticons, &QMenu::triggered, this, &TfrmComposeMessage::EmoticonClick);

    richMessage = new richtext::Editor(this);
    richMessage->setObjectName("richMessage");
    richMessage->installEventFilter(this);
    pumRich = new QMenu(richMessage);
    pumRich->setObjectName("pumRich");
    pumRich->addAction("Cu&t", richMessage, &QTextEdit::cut);
    pumRich->addAction("&Copy", richMessage, &QTextEdit::copy);
    pumRich->addAction("&Paste", richMessage, &QTextEdit::paste);
    pumRich->addSeparator();
    pumRich->addAction("Select &All", richMessage, &QTextEdit::selectAll);
    richMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(richMessage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pumRich->popup(richMessage->mapToGlobal(at)); });
    connect(richMessage, &richtext::Editor::formatsLeftOut, this,
            [this] { StatStatus->setText(FormatsLeftOutText); });
    right->addWidget(richMessage, 1);
    chkAllowForward = new QCheckBox("Allow forwarding of this message", this);
    chkAllowForward->setObjectName("chkAllowForward");
    right->addWidget(chkAllowForward);

    auto* attach = new QHBoxLayout;
    main->addLayout(attach);
    attach->addWidget(label(this, "lblAttachType", "Attachment Type:"));
    cboAttachType = new QComboBox(this);
    cboAttachType->setObjectName("cboAttachType");
    // The item order is the attachment type order: None, Picture, Audio, Audio and Video, Video,
    // at indices 0 to 4.
    cboAttachType->addItems({"None    (ALT-N)", "Picture    (ALT-P)", "Audio Only    (ALT-A)",
                             "Audio and Video    (ALT-B)", "Video Only    (ALT-V)"});
    // activated fires only on the user's choice, not on setCurrentIndex, so SetAttachType calls
    // the handler itself.
    connect(cboAttachType, &QComboBox::activated, this, &TfrmComposeMessage::cboAttachTypeChange);
    attach->addWidget(cboAttachType);
    fgProgress = new QProgressBar(this);
    fgProgress->setObjectName("fgProgress");
    fgProgress->setRange(0, 100);
    fgProgress->hide();
    attach->addWidget(fgProgress);
    StatStatus = label(this, "StatStatus", {});
    attach->addWidget(StatStatus, 1);

    auto* buttons = new QHBoxLayout;
    main->addLayout(buttons);
    // Labelled for the default Picture type; cboAttachTypeChange relabels it Record for the audio
    // and video types.
    btnRecord = button(this, "btnRecord", "&Refresh");
    btnStop = button(this, "btnStop", "&Stop");
    btnStop->setEnabled(false);
    btnPlay = button(this, "btnPlay", "&Play");
    // Its mnemonic would make Alt+P ambiguous once Play is enabled, and Alt+P is the Picture key.
    btnPlay->setShortcut(QKeySequence());
    btnPlay->setEnabled(false);
    btnStartOver = button(this, "btnStartOver", "Start &Over");
    btnStartOver->setEnabled(false);
    // The caption shows the countdown, and SelfTimerTimer rewrites it at each tick.
    btnSelfTimer = button(this, "btnSelfTimer", " 5");
    btnCancel = button(this, "btnCancel", "Cancel");
    // Shown only while a send is in progress, in place of Close.
    btnCancel->setEnabled(false);
    btnCancel->hide();
    btnHelp = toolButton(this, "btnHelp", "?", "Open Help for this window");
    btnClose = button(this, "btnClose", "Close");
    btnSend = button(this, "btnSend", "Send &Message");
    for (QWidget* b :
         std::initializer_list<QWidget*>{btnRecord, btnStop, btnPlay, btnStartOver, btnSelfTimer})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QWidget* b : std::initializer_list<QWidget*>{btnCancel, btnHelp, btnClose, btnSend})
        buttons->addWidget(b);
    connect(btnRecord, &QPushButton::clicked, this, &TfrmComposeMessage::btnRecordClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmComposeMessage::btnStopClick);
    connect(btnPlay, &QPushButton::clicked, this, &TfrmComposeMessage::btnPlayClick);
    connect(btnStartOver, &QPushButton::clicked, this, &TfrmComposeMessage::btnStartOverClick);
    connect(btnSelfTimer, &QPushButton::clicked, this, &TfrmComposeMessage::btnSelfTimerClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmComposeMessage::btnSendClick);
    // Close and Cancel both go through closeEvent, which decides what happens to the composition
    // or to a send in progress.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnHelp, &QToolButton::clicked, this, [] { FormControls::ShowHelpTopic(HelpTopic); });
    FormControls::HelpKey(this, HelpTopic);

    timContact = timer(this, "timContact");
    connect(timContact, &QTimer::timeout, this, &TfrmComposeMessage::timContactTimer);
    SelfTimer = timer(this, "SelfTimer");
    connect(SelfTimer, &QTimer::timeout, this, &TfrmComposeMessage::SelfTimerTimer);
}

void TfrmComposeMessage::BuildShortcuts() {
    auto add = [this](QKeySequence keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, this);
        // With window context, the keys work wherever the focus is in this window.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(action));
    };
    // F9 is ignored while Send is disabled, as it is during a send.
    add(Qt::Key_F9, [this] {
        if (btnSend->isEnabled())
            btnSendClick();
    });
    // F5 only retakes a picture, and only when Record is enabled.
    add(Qt::Key_F5, [this] {
        if (AttachType() == atPicture && btnRecord->isEnabled())
            btnRecordClick();
    });
    const std::pair<Qt::Key, int> types[] = {{Qt::Key_N, atNone},
                                             {Qt::Key_P, atPicture},
                                             {Qt::Key_A, atAudio},
                                             {Qt::Key_B, atAudioVideo},
                                             {Qt::Key_V, atVideo}};
    // Alt+N, P, A, B and V pick the attachment type, but only while the list is enabled; it is
    // disabled for forwards and for recipients that take plain text only.
    for (const auto& [key, type] : types)
        add(QKeySequence(Qt::ALT | key), [this, type] {
            if (cboAttachType->isEnabled())
                SetAttachType(type);
        });
    // Selects the message text even when the focus is on another control.
    add(QKeySequence(Qt::CTRL | Qt::Key_A), [this] { richMessage->selectAll(); });
}

// Cuts the strip into EmoticonSize squares, row by row and left to right, and tags each menu item
// with its index into EmoticonCodes. Integer division drops a partial cell at the right or bottom
// edge. Example: a strip three cells wide and two high gives six items when there are at least six
// codes, but with four codes the loop returns after the fourth cell.
void TfrmComposeMessage::BuildEmoticonMenu() {
    const QImage strip = imgEmoticons->pixmap().toImage();
    const int columns = strip.width() / richtext::EmoticonSize;
    const int rows = strip.height() / richtext::EmoticonSize;
    ilEmoticons.clear();
    pumEmoticons->clear();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const int index = int(ilEmoticons.size());
            if (index >= int(KAVIOglobal::EmoticonCodes.size()))
                return;
            ilEmoticons.push_back(
                QPixmap::fromImage(strip.copy(column * richtext::EmoticonSize, row * richtext::EmoticonSize,
                                              richtext::EmoticonSize, richtext::EmoticonSize)));
            QAction* item = pumEmoticons->addAction(
                ilEmoticons.back(), QString("  ") + KAVIOglobal::EmoticonCodes[size_t(index)]);
            vcl::setTag(item, index);
        }
}

// ---- Set by the window manager ----------------------------------------------------------------

void TfrmComposeMessage::SetRecipientLocation(const std::string&) {}

// The label shows plain text, and the tooltip carries the name through HintMarkup.
void TfrmComposeMessage::SetRecipientName(const std::string& Name) {
    lblTo->setText(QString("To:  ") + QString::fromStdString(Name));
    lblTo->setToolTip(vcl::HintMarkup(QString::fromStdString(Name)));
}

void TfrmComposeMessage::SetMessageText(const std::string& Text) {
    InitialText = Text;
    // The user's own text to edit, a quote of what the user chose: kept whole.
    richMessage->setPlainText(QString::fromStdString(Text));
}

// A forward locks the attachment controls and takes its recipient from cboTo instead of a fixed
// name.
void TfrmComposeMessage::StartForward(const std::string& MessageID) {
    ForwardMode = true;
    ForwardMessageID = MessageID;
    RecordingPresent = true;
    // lblAttachType has no member and is found by its object name, so it must keep the name given
    // in BuildControls.
    findChild<QLabel*>("lblAttachType")->setEnabled(false);
    cboAttachType->setEnabled(false);
    btnRecord->setEnabled(false);
    btnStartOver->setEnabled(false);
    btnSelfTimer->setEnabled(false);
    pnlForwardText->show();
    lblTo->setText("To:");
    cboTo->show();
    FillPals();
}

void TfrmComposeMessage::SetForwardText(const std::string& Text) {
    ForwardedText = Text;
    memoForward->clear();
    memoForward->appendPlainTextUtf8(Text);
}

// UidList is kept parallel to cboTo: item 0 is the prompt with uid "0", and item i's uid is
// UidList[i], which btnSendClick looks up. Example: with two users A and B, the items are the
// prompt, A and B, and UidList holds "0", A's uid and B's uid.
void TfrmComposeMessage::FillChooser(const std::string& First,
                                     const std::vector<std::pair<std::string, std::string>>& Users) {
    cboTo->clear();
    UidList.clear();
    cboTo->addItem(QString::fromStdString(First));
    UidList.push_back("0");
    for (const auto& [name, uid] : Users) {
        cboTo->addItem(QString::fromStdString(name));
        UidList.push_back(uid);
    }
    // Always true, since First was just added, so the prompt starts selected.
    if (cboTo->count() > 0)
        cboTo->setCurrentIndex(0);
}

// With no main window or no directory, both lists end empty, and btnSendClick then refuses to send
// because the index is -1.
void TfrmComposeMessage::FillPals() {
    TfrmKAV2Main* main = mainWindow();
    if (!main || !main->FDirectory) {
        // Without the directory there are no pals to offer.
        cboTo->clear();
        UidList.clear();
        return;
    }
    // The entries from PalEntries(true) come first, followed by those from PalEntries(false).
    std::vector<std::pair<std::string, std::string>> pals = main->FDirectory->PalEntries(true);
    const std::vector<std::pair<std::string, std::string>> offline = main->FDirectory->PalEntries(false);
    pals.insert(pals.end(), offline.begin(), offline.end());
    FillChooser("[Select a Pal]", pals);
}

// Replaces the chooser with the connection manager's moderators, each name with its uid; without a
// connection manager only the prompt is left.
void TfrmComposeMessage::FillModerators() {
    std::vector<std::pair<std::string, std::string>> moderators;
    if (ConMan)
        for (int i = 0; i < ConMan->GetModeratorCount(); ++i) {
            std::string name, uid;
            ConMan->GetModerator(i, name, uid);
            moderators.emplace_back(name, uid);
        }
    FillChooser("[Select a Moderator]", moderators);
}

// ---- Show and activation ----------------------------------------------------------------------

void TfrmComposeMessage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // FormShow runs only on the first show.
    if (!ShownOnce) {
        ShownOnce = true;
        FormShow();
    }
    // Offscreen and bare X servers may never activate a window: the first show stands in.
    QTimer::singleShot(0, this, [this] {
        // FormActivate checks ActivatedOnce, so this fallback and a real activation start at most
        // one composition between them.
        if (!ActivatedOnce && isVisible())
            FormActivate();
    });
}

void TfrmComposeMessage::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The first activation starts the composition; the title for a pal authorization request is
    // set again at each activation.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (!ActivatedOnce)
            FormActivate();
        if (SpecialType == 1)
            setWindowTitle("Quick Message - Pal Authorization Request");
    }
}

// A recipient whose pal type is not 0 gets plain text only: the attachment is set to None and
// locked, and the video panel is hidden. PlainOnlyRecipient later goes into the message body. With
// the type at None, a later FormActivate starts a plain composition instead of taking a picture.
void TfrmComposeMessage::FormShow() {
    if (!RecipientUID.empty() && ConMan && ConMan->PalMan && ConMan->PalMan->GetPalType(RecipientUID) != 0) {
        PlainOnlyRecipient = true;
        cboAttachType->setCurrentIndex(atNone);
        cboAttachType->setEnabled(false);
        btnRecord->setEnabled(false);
        btnSelfTimer->setEnabled(false);
        pnlVideoRollPanel->hide();
    }
    // The position is restored here as well as in the constructor.
    KWFormUtils::RestoreFormPositionAs(this, PositionName, true, true);
}

void TfrmComposeMessage::FormActivate() {
    if (ActivatedOnce)
        return;
    ActivatedOnce = true;
    if (SpecialType == 1)
        setWindowTitle("Quick Message - Pal Authorization Request");
    // An ordinary message starts its composition here; for Picture, TakePicture makes the new
    // composition itself.
    if (!ForwardMode) {
        if (AttachType() == atPicture)
            TakePicture();
        else
            NewComposition();
        FocusEditor();
        return;
    }
    // A forward opens a forward composition of ForwardMessageID; when Flim holds for that
    // composition, the chooser lists moderators instead of pals.
    if (ConMan) {
        CompID = ConMan->NewForwardComposition(ForwardUID, ForwardMessageID);
        if (ConMan->Flim(CompID))
            FillModerators();
    }
    FocusEditor();
    int ui = -1;
    // UIId is taken only when the preview starts.
    if (ConMan && ConMan->PlayPreview(CompID, ui))
        UIId = ui;
}

// Focus is set only on a visible window whose editor is enabled and can take focus.
void TfrmComposeMessage::FocusEditor() {
    if (isVisible() && richMessage->isEnabled() && richMessage->focusPolicy() != Qt::NoFocus)
        richMessage->setFocus();
}

// ---- Compositions -----------------------------------------------------------------------------

int TfrmComposeMessage::AttachType() const {
    return cboAttachType->currentIndex();
}

// The previous composition, if any, is stopped and deleted first, so the window holds a single
// composition in CompID. SpecialType -1 marks an ordinary message, which passes no recipient UID.
// Without a connection manager, CompID keeps its old value.
void TfrmComposeMessage::NewComposition() {
    imgVideo->clear();
    RecordingPresent = false;
    if (!ConMan)
        return;
    if (CompID != -1) {
        ConMan->StopComposition(CompID);
        ConMan->DeleteComposition(CompID);
    }
    CompID = ConMan->NewComposition(SpecialType, SpecialType != -1 ? RecipientUID : std::string(), {});
}

// Always works on a fresh composition. RecordComposition gets only its third flag set here,
// whereas RecordMedia sets the video and audio flags instead; RecordingPresent and UIId change
// only when the call succeeds.
void TfrmComposeMessage::TakePicture() {
    NewComposition();
    int ui = -1;
    if (ConMan && ConMan->RecordComposition(CompID, false, false, true, -1, ui)) {
        UIId = ui;
        RecordingPresent = true;
    }
}

void TfrmComposeMessage::RecordMedia() {
    const int type = AttachType();
    // Example: Audio and Video sets both flags, Audio sets only audio, and Video sets only video.
    // The recording goes into the current CompID without renewing it; Start Over makes a new
    // composition.
    const bool video = type == atAudioVideo || type == atVideo;
    const bool audio = type == atAudio || type == atAudioVideo;
    int ui = -1;
    if (ConMan && ConMan->RecordComposition(CompID, video, audio, false, -1, ui)) {
        UIId = ui;
        RecordingPresent = true;
    }
}

// setCurrentIndex emits no activated signal, so the handler is called here.
void TfrmComposeMessage::SetAttachType(int Type) {
    cboAttachType->setCurrentIndex(Type);
    cboAttachTypeChange();
}

void TfrmComposeMessage::cboAttachTypeChange() {
    // Before the first activation nothing changes, so no composition starts ahead of FormActivate.
    if (!ActivatedOnce)
        return;
    const int type = AttachType();
    // The video panel rolls up for None and Audio, which have no picture.
    pnlVideoRollPanel->setRolled(type == atNone || type == atAudio);
    btnRecord->setEnabled(type != atNone);
    if (type != atNone)
        btnRecord->setText(type == atPicture ? "&Refresh" : "&Record");
    btnSelfTimer->setEnabled(type != atNone);
    // Play goes off because the new composition holds nothing; Start Over goes off for None and
    // Picture and otherwise keeps its state.
    btnPlay->setEnabled(false);
    if (type == atNone || type == atPicture)
        btnStartOver->setEnabled(false);
    NewComposition();
    // TakePicture makes another new composition in place of the one just made.
    if (type == atPicture)
        TakePicture();
    FocusEditor();
}

void TfrmComposeMessage::RecordingStopped() {
    // Nothing changes for Picture. For the other types, the controls locked by btnRecordClick or
    // btnPlayClick come back, and Start Over comes back only for indices 2 to 4.
    const int type = AttachType();
    if (type == atPicture)
        return;
    btnRecord->setEnabled(true);
    btnPlay->setEnabled(true);
    btnSelfTimer->setEnabled(true);
    btnStop->setEnabled(false);
    btnStartOver->setEnabled(type >= atAudio);
}

void TfrmComposeMessage::btnRecordClick() {
    const int type = AttachType();
    if (type == atPicture) {
        TakePicture();
    } else if (type >= atAudio) {
        // The types from atAudio up are Audio, Audio and Video, and Video; the controls stay
        // locked until RecordingStopped. None does nothing but refocus the editor.
        RecordMedia();
        btnRecord->setEnabled(false);
        btnSelfTimer->setEnabled(false);
        btnPlay->setEnabled(false);
        btnStop->setEnabled(true);
    }
    FocusEditor();
}

void TfrmComposeMessage::btnStopClick() {
    // The controls come back through RecordingStopped, not here.
    if (ConMan)
        ConMan->StopComposition(CompID);
    FocusEditor();
}

void TfrmComposeMessage::btnPlayClick() {
    int ui = -1;
    // When playing fails to start, the buttons stay as they were.
    if (ConMan && ConMan->PlayComposition(CompID, ui)) {
        UIId = ui;
        btnRecord->setEnabled(false);
        btnPlay->setEnabled(false);
        btnStartOver->setEnabled(false);
        btnStop->setEnabled(true);
    }
    FocusEditor();
}

// Makes a fresh empty composition, and Play goes off because nothing is recorded yet.
void TfrmComposeMessage::btnStartOverClick() {
    NewComposition();
    btnPlay->setEnabled(false);
}

// ---- Frames -----------------------------------------------------------------------------------

void TfrmComposeMessage::ShowFrame(int, const void* Pixels, int Width, int Height, int BytesPerPixel) {
    QImage& bitmap = KAVIOWinMan::SharedFrameBitmap(ownBitmap_);
    if (!KAVIOWinMan::LoadFrameBitmap(bitmap, Pixels, Width, Height, BytesPerPixel))
        return;
    // The frame keeps its own size and is centred in the host; on an axis where it is larger than
    // the host, it starts at 0. Example: a 160 by 120 frame in a 176 by 144 host is moved to 8,
    // 12.
    imgVideo->resize(Width, Height);
    const QSize host = videoHost_->contentsRect().size();
    imgVideo->move(host.width() > Width ? (host.width() - Width) / 2 : 0,
                   host.height() > Height ? (host.height() - Height) / 2 : 0);
    imgVideo->setPixmap(QPixmap::fromImage(bitmap));
    imgVideo->update();
    // Preview frames during this window's own countdown are no picture yet.
    if (AttachType() == atPicture && !SelfTimer->isActive()) {
        if (TfrmKAV2Main* main = mainWindow())
            main->PlaySoundEvent("Capture");
        // Close was disabled when a countdown started, and the picture taken enables it again.
        btnClose->setEnabled(true);
    }
}

// ---- Self-timer -------------------------------------------------------------------------------

bool TfrmComposeMessage::SelfTimerRunning() const {
    return SelfTimer->isActive();
}

void TfrmComposeMessage::StopSelfTimer() {
    // SelfTimerActive is lowered only when the timer was running, so calls from both
    // FormCloseQuery and the destructor count once.
    if (!SelfTimer->isActive())
        return;
    SelfTimer->stop();
    --SelfTimerActive;
}

void TfrmComposeMessage::btnSelfTimerClick() {
    // The first press starts a countdown; a press during the countdown cancels it.
    if (!SelfTimer->isActive()) {
        TfrmKAV2Main* main = mainWindow();
        // Remembers whether the main window's self view was on, so that SelfTimerTimer turns the
        // preview off only when it was not.
        SelfViewWasShowing = main && main->SelfViewShown;
        // Video preview goes on so that frames show during the countdown; Close stays disabled
        // until the countdown ends.
        if (ConMan)
            ConMan->VideoPreviewSet(true);
        SelfTimerCount = SelfTimerSeconds;
        SelfTimer->start();
        ++SelfTimerActive;
        btnClose->setEnabled(false);
    } else {
        btnClose->setEnabled(true);
        SelfTimerCount = SelfTimerSeconds;
        StopSelfTimer();
        btnSelfTimer->setText(QString::number(SelfTimerSeconds));
        // Cancelling rebuilds the composition for the current type, which for Picture takes a
        // picture at once.
        cboAttachTypeChange();
    }
    FocusEditor();
}

// Example: starting from 5, the ticks show 4, 3, 2, 1 and then 0, at which point the countdown
// ends five seconds after the press.
void TfrmComposeMessage::SelfTimerTimer() {
    --SelfTimerCount;
    btnSelfTimer->setText(" " + QString::number(SelfTimerCount));
    if (SelfTimerCount >= 1)
        return;
    btnClose->setEnabled(true);
    StopSelfTimer();
    QPointer<TfrmComposeMessage> self(this);
    // Events are processed so that the last caption and any pending events are handled. Those
    // events can close or delete the window, so the QPointer and closing_ are checked before
    // recording.
    QCoreApplication::processEvents();
    if (!self || closing_)
        return;
    // Picture takes the picture, and the audio and video types start recording.
    btnRecordClick();
    btnSelfTimer->setText(" " + QString::number(SelfTimerSeconds));
    if (!SelfViewWasShowing && ConMan)
        ConMan->VideoPreviewSet(false);
}

// ---- Editing ----------------------------------------------------------------------------------

void TfrmComposeMessage::btnStyleClick(QObject* Sender) {
    // The button's tag picks the style: 0 bold, 1 italic, 2 underline; any other tag does nothing.
    switch (vcl::tag(Sender)) {
    case 0:
        richMessage->toggleStyle(richtext::Editor::Style::Bold);
        break;
    case 1:
        richMessage->toggleStyle(richtext::Editor::Style::Italic);
        break;
    case 2:
        richMessage->toggleStyle(richtext::Editor::Style::Underline);
        break;
    }
}

void TfrmComposeMessage::btnFontColorClick() {
    // The dialog opens on the selection's present colour.
    if (const std::optional<QColor> chosen = ChooseColor(richMessage->selectionColor()))
        richMessage->setSelectionColor(*chosen);
}

void TfrmComposeMessage::EmoticonClick(QAction* Item) {
    // The tag is checked against EmoticonCodes, so an action without a valid index inserts
    // nothing; the code is inserted as text at the caret.
    const int index = vcl::tag(Item);
    if (index >= 0 && index < int(KAVIOglobal::EmoticonCodes.size()))
        richMessage->insertAtCaret(QString::fromLatin1(KAVIOglobal::EmoticonCodes[size_t(index)]));
}

void TfrmComposeMessage::ApplyFont(bool Flag) {
    // Nothing changes without settings.
    if (!Settings)
        return;
    const QFont font = ChatFont(Settings->LocalFont);
    richMessage->setFont(font);
    richMessage->document()->setDefaultFont(font);
    // Selecting all and then clearing the selection leaves the caret at the end of the text.
    richMessage->selectAll();
    QTextCursor cursor = richMessage->textCursor();
    cursor.clearSelection();
    richMessage->setTextCursor(cursor);
    if (Flag)
        setFont(font);
    // The forward viewer gets the font whatever Flag is.
    memoForward->setFont(font);
}

bool TfrmComposeMessage::eventFilter(QObject* watched, QEvent* e) {
    // Tab in the editor or the forward viewer moves the focus to Send. It is swallowed even when
    // Send is disabled or hidden, so no tab ever enters the text.
    if ((watched == richMessage || watched == memoForward) && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab) {
            if (btnSend->isEnabled() && btnSend->isVisible())
                btnSend->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TfrmComposeMessage::keyPressEvent(QKeyEvent* e) {
    // Escape reaches the window only when no control took it: the open attachment list closes
    // itself on Escape and the window stays.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Closing goes through closeEvent, which may ask for confirmation and keep the window
        // open.
        e->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmComposeMessage::keyReleaseEvent(QKeyEvent* e) {
    // Every key release is offered to the main window's panic-key handling first.
    if (TfrmKAV2Main* main = mainWindow())
        main->HandlePanicKey(e->key(), e->modifiers());
    QWidget::keyReleaseEvent(e);
}

// ---- Sending ----------------------------------------------------------------------------------

bool TfrmComposeMessage::BuildBody(std::string& Html, std::string& Plain) {
    // Plain is read before MarkLinks changes the document for the HTML export; the method always
    // returns true.
    Plain = richMessage->plainText().toStdString();
    richtext::MarkLinks(*richMessage->document());
    Html = richtext::ExportHtml(*richMessage->document(), "Untitled");
    return true;
}

void TfrmComposeMessage::btnSendClick() {
    // A forward needs a chooser item past the prompt at 0; an empty chooser gives -1 and is
    // refused as well.
    if (ForwardMode && cboTo->currentIndex() <= 0) {
        vcl::messageBox("Select User First", "Please select a User to send the message to.",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return;
    }
    // A user whose pal type in the user manager is above 0 is not forwarded to.
    if (ForwardMode && ConMan && ConMan->UserMan &&
        ConMan->UserMan->GetPalType(UidList[size_t(cboTo->currentIndex())]) > 0) {
        vcl::messageBox("Forward to User",
                        "Messages can only be forwarded to KAVIO pals and not to external message systems.",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return;
    }
    std::string html, plain;
    BuildBody(html, plain);
    // PlainOnlyRecipient was set in FormShow.
    const std::string body = TkavioMessageBody::Assemble(plain, html, PlainOnlyRecipient);
    if (ForwardMode)
        RecipientUID = UidList[size_t(cboTo->currentIndex())];
    const bool noForward = !chkAllowForward->isChecked();
    // The forwarding choice is saved for the next message.
    if (Settings)
        Settings->NoForward = noForward;

    // While Sending is set, closeEvent cancels the send instead of asking. The editing and media
    // controls stay off, and Cancel stands in for Close.
    Sending = true;
    btnSend->setEnabled(false);
    btnCancel->setEnabled(true);
    btnCancel->show();
    btnClose->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{btnStyleBold, btnStyleItalic, btnStyleUnderline,
                                                      btnFontColor, btnEmoticons, btnRecord, btnStop, btnPlay,
                                                      btnStartOver, btnSelfTimer})
        w->setEnabled(false);
    StatStatus->setText("Contacting User ");
    timContact->start();

    // A RecipientUID that does not parse gives no value, which makes the send below fail.
    const std::optional<UserId> recipient = UserId::fromHex(RecipientUID);
    // A message to oneself means the own uid equals the recipient as parsed ids, the attachment
    // type is not None and has a recording, and the message is an ordinary one.
    const bool toSelf = ConMan && ConMan->UserMan && recipient &&
                        UserId::fromHex(ConMan->UserMan->GetMyUid()) == recipient && AttachType() != atNone &&
                        RecordingPresent && SpecialType == -1;
    const bool sent =
        ConMan && recipient && ConMan->SendComposition(CompID, recipient->bytes(), body, noForward);
    // Without a connection manager or a recipient that parses, or when SendComposition fails, the
    // send is undone at once.
    if (!sent) {
        SendFailed();
        return;
    }
    if (toSelf) {
        // The engine keeps a message to oneself as a saved message; no send status follows.
        timContact->stop();
        vcl::messageBox("Message Sent", "Your message was sent locally. It will appear as a saved message.",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        Sending = false;
        // Sent stops close from asking and from deleting the composition.
        Sent = true;
        close();
    }
}

// Sending is cleared, so a close now deletes the composition instead of cancelling a send.
void TfrmComposeMessage::SendFailed() {
    Sending = false;
    btnSend->setEnabled(true);
    btnCancel->setEnabled(false);
    btnCancel->hide();
    btnClose->show();
    timContact->stop();
    vcl::messageBox("Error", "The message could not be sent.", vcl::MsgIcon::Error, vcl::mbOK, this);
}

// Adds " ." each second, giving "Contacting User  ." and then "Contacting User  . .", until a
// progress report or a result stops it.
void TfrmComposeMessage::timContactTimer() {
    StatStatus->setText(StatStatus->text() + " .");
}

void TfrmComposeMessage::RestoreSendingControls() {
    btnSend->setEnabled(true);
    btnCancel->setEnabled(false);
    btnCancel->hide();
    btnClose->show();
    fgProgress->hide();
}

void TfrmComposeMessage::SendResult(int Code) {
    timContact->stop();
    Sending = false;
    switch (Code) {
    // Codes 1, 3 and 4 count as success, and 1 also shows "Message Sent!" before falling through.
    // Sent is set before close, so FormCloseQuery neither asks nor deletes the composition.
    case 1:
        StatStatus->setText("Message Sent!");
        [[fallthrough]];
    case 3:
    case 4:
        if (TfrmKAV2Main* main = mainWindow())
            main->PlaySoundEvent("MessageSent");
        Sent = true;
        close();
        return;
    // Codes 2 and 5 fail with their own text and sound, and any other code shows its number. In
    // all these cases the window stays open with Send enabled.
    case 2:
    case 5:
        StatStatus->setText(Code == 2 ? "Send Failed!" : "Message Couldn't be sent now.");
        if (TfrmKAV2Main* main = mainWindow())
            main->PlaySoundEvent("MessageFailed");
        break;
    default:
        StatStatus->setText("Unknown Error: " + QString::number(Code));
        break;
    }
    RestoreSendingControls();
}

void TfrmComposeMessage::SendProgress(const std::string& Text, int Percent) {
    // The first progress report ends the dots; Percent is shown on the bar's range of 0 to 100.
    timContact->stop();
    fgProgress->show();
    fgProgress->setValue(Percent);
    StatStatus->setText(QString::fromStdString(Text));
}

// ---- Closing ----------------------------------------------------------------------------------

bool TfrmComposeMessage::FormCloseQuery() {
    // A running countdown is stopped before anything else, even when the close is then refused.
    StopSelfTimer();
    TfrmKAV2Main* main = mainWindow();
    // Asks only for an unsent message with text, and neither during a send nor while the main
    // window is closing.
    if (!Sending && !Sent && !richMessage->toPlainText().isEmpty() && !(main && main->IsClosing())) {
        const int answer = KAVIOglobal::SkinMessageBox(
            "Confirm", "This message has not been sent,\r\n\r\nAre you sure you wish to Cancel?",
            vcl::mbYes | vcl::mbNo, KAVIOglobal::mtConfirmation, this);
        if (answer != vcl::mrYes)
            return false;
    }
    // A send in progress is cancelled and its composition deleted; an unsent composition is
    // deleted; a sent one is left as it is.
    if (ConMan) {
        if (Sending) {
            ConMan->CancelSend(CompID);
            ConMan->DeleteComposition(CompID);
        } else if (!Sent) {
            ConMan->DeleteComposition(CompID);
        }
    }
    KWFormUtils::SaveFormPositionAs(this, PositionName);
    return true;
}

void TfrmComposeMessage::closeEvent(QCloseEvent* e) {
    // Once a close has been accepted, later closes pass without asking again.
    if (closing_) {
        e->accept();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // closing_ also stops the end of a countdown from recording in a window that is closing.
    closing_ = true;
    // The main window's list drops this window along with any windows already deleted.
    if (TfrmKAV2Main* main = mainWindow())
        std::erase_if(main->FComposers,
                      [this](const QPointer<TfrmComposeMessage>& w) { return !w || w == this; });
    e->accept();
}
