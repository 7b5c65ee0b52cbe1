// The directory's command table: the tool bar and the menu bar, whose every item goes through
// MenuCommand by its tag, the window's own keys, the external-network buttons, invisibility,
// do-not-disturb and the blinking message-center button.
#include "DirectoryForm.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>

#include "DialogService.h"
#include "DirectConnectForm.h"
#include "DirectoryImages.h"
#include "EventHook.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "ListView.h"
#include "VclTag.h"
#include "dwyco.h"
#include "kavioPalMan.h"
#include "siFltBtn.h"

namespace {

// Each tick of timMCblinker flips the message-center glyph once, so one lit-and-dark cycle takes
// two intervals (2000 ms at this value).
constexpr int MessageBlinkMs = 1000;
const char* const HelpTopic = "HCI_DIRECTORY";
// The default case of MenuCommand adds this text after the tag number, so a tag with no case shows
// as that number followed by this text.
const char* const NotImplementedText = " - Menu action not implemented yet, Please report this error!";
// btnCall and btnHangUp share this hint. Only one of them is visible at a time, and cmdEndCalls
// swaps them back.
const char* const CallHint = "Call";

// Every menu item, tool button and pop-up item carries one of these tags, and MenuCommand switches
// on the tag. DirectoryFormPals.cpp repeats several of these values as its own constants, so a
// value changed here must be changed there too.
enum Command : int {
    cmdCall = 101,
    cmdSendMessage = 102,
    cmdDirectConnect = 103,
    cmdEnterRoom = 104,
    cmdCreateRoom = 105,
    cmdDeletePal = 106,
    cmdDoNotDisturb = 107,
    cmdInvisible = 108,
    cmdClose = 109,
    cmdRefresh = 110,
    cmdUserDetails = 111,
    cmdJoinRoom = 112,
    cmdIgnoreList = 113,
    cmdUserProfile = 114,
    cmdEndCalls = 115,
    cmdDeleteRoom = 116,
    cmdCallPal = 201,
    cmdMessagePal = 202,
    cmdMessageOfflinePal = 203,
    cmdRevokeAuthorization = 204,
    cmdAskAuthorization = 205,
    cmdAddExternalPal = 206,
    cmdMessageCenter = 308,
    cmdToggleFind = 309,
    cmdToggleMiniProfile = 310,
    cmdWebChat = 313,
    cmdFiltering = 401,
    cmdHelpContents = 501,
    cmdHelpDirectory = 502,
    cmdHelpQuickMessages = 503,
    cmdHelpCalls = 504,
    cmdEditProfile = 601,
    cmdPanic = 911,
};

// The table is a function-local static, so it is built on the first call only. BuildCommandBar
// looks up actUserProfile, actInvisible and actDoNotDisturb by these object names and uses them
// without a null check, so those names must stay as they are.
const std::vector<FormControls::CommandMenu>& Menus() {
    static const std::vector<FormControls::CommandMenu> menus = {
        {"mnuAction",
         "&Action",
         {{"actCall", "C&all", cmdCall, QKeySequence(Qt::Key_F3)},
          {"actSendMessage", "Send &Message...", cmdSendMessage, QKeySequence(Qt::CTRL | Qt::Key_R)},
          {"actDirectConnect", "Dir&ect Connect...", cmdDirectConnect, {}},
          {"actDeletePal", "Delete &Pal", cmdDeletePal, {}},
          {"actDoNotDisturb", "&Do Not Disturb", cmdDoNotDisturb, QKeySequence(Qt::CTRL | Qt::Key_D)},
          {"actInvisible", "Make Me &Invisble", cmdInvisible, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
          {"actClose", "&Close", cmdClose, {}}}},
        {"mnuRooms",
         "&Rooms",
         {{"actEnterRoom", "&Enter Room", cmdEnterRoom, {}},
          {"actCreateRoom", "Create &Room...", cmdCreateRoom, {}},
          {"actDeleteRoom", "&Delete Room", cmdDeleteRoom, {}}}},
        {"mnuView",
         "&View",
         {{"actRefresh", "&Refresh", cmdRefresh, QKeySequence(Qt::Key_F5)},
          {"actUserDetails", "User &Details...", cmdUserDetails, QKeySequence(Qt::Key_F6)},
          {"actIgnoreList", "User &Ignore List...", cmdIgnoreList, QKeySequence(Qt::CTRL | Qt::Key_I)},
          {"actUserProfile", "User &Profile...", cmdUserProfile, QKeySequence(Qt::Key_F4)},
          {"actMessageCenter", "Message &Center", cmdMessageCenter, {}},
          {"actToggleFind", "Toggle &Find Panel", cmdToggleFind, QKeySequence(Qt::CTRL | Qt::Key_F)},
          {"actToggleMiniProfile", "Toggle &Mini Profile Pane", cmdToggleMiniProfile,
           QKeySequence(Qt::CTRL | Qt::Key_M)}}},
        {"mnuFilters", "F&ilters", {{"actFiltering", "Filtering...", cmdFiltering, {}}}},
        {"mnuProfile",
         "&Profile",
         {{"actEditProfile", "Create/Edit My Extended &Profile...", cmdEditProfile, {}}}},
        {"mnuHelp",
         "&Help",
         {{"actHelpContents", "Help Contents...", cmdHelpContents, {}},
          {"actHelpDirectory", "Help with Directory...", cmdHelpDirectory, {}},
          {"actHelpQuickMessages", "Help With QM's...", cmdHelpQuickMessages, {}},
          {"actHelpCalls", "Help with Calls...", cmdHelpCalls, {}}}},
    };
    // The reference stays valid for the rest of the program because it points at the static.
    return menus;
}

// Each entry gives an object name, a hint, a tag, a colour and a letter for the button's face.
// BuildCommandBar finds btnCall, btnHangUp, btnProfile, btnInvisible and btnDoNotDisturb by these
// names and uses them without a null check.
const std::vector<FormControls::CommandTool>& ToolButtons() {
    static const std::vector<FormControls::CommandTool> buttons = {
        {"btnCall", CallHint, cmdCall, QColor(40, 160, 60), "C"},
        {"btnHangUp", CallHint, cmdEndCalls, QColor(200, 40, 40), "C"},
        {"btnSendMessage", "Send Quick Message", cmdSendMessage, QColor(240, 200, 40), "Q"},
        {"btnDeletePal", "Delete Pal", cmdDeletePal, QColor(200, 80, 60), "X"},
        {"btnDoNotDisturb", "Turn On Do not Disturb", cmdDoNotDisturb, QColor(230, 140, 30), "D"},
        {"btnInvisible", "Make Me invisible", cmdInvisible, QColor(120, 120, 200), "I"},
        {"btnRefresh", "Refresh Directory", cmdRefresh, QColor(60, 160, 200), "R"},
        {"btnJoinRoom", "Join a Room", cmdJoinRoom, QColor(100, 60, 180), "J"},
        {"btnProfile", "Get User's Profile", cmdUserProfile, QColor(60, 120, 200), "P"},
        {"btnToggleFind", "Toggle Find Panel (CTRL-F)", cmdToggleFind, QColor(120, 160, 60), "F"},
        {"btnToggleMiniProfile", "Toggle Mini Profile Pane", cmdToggleMiniProfile, QColor(60, 140, 140), "M"},
        {"btnWebChat", "Internet Web Chat", cmdWebChat, QColor(40, 110, 220), "W"},
        {"btnPanic", "Panic Button", cmdPanic, QColor(220, 30, 30), "!"},
    };
    return buttons;
}

// A hidden tool button that only carries a glyph for others to take.
QToolButton* GlyphHolder(QWidget* Parent, const char* Name, const QIcon& Glyph) {
    auto* holder = new QToolButton(Parent);
    holder->setObjectName(Name);
    holder->setIcon(Glyph);
    // The holder stays hidden. Its parent owns it, so the glyph lives as long as the bar does.
    holder->hide();
    return holder;
}

// This is the flat-button form of GlyphHolder. It keeps a QImage glyph, which btnMC copies from
// btnMCon or btnMCOff on each blink.
TsiFlatBtn* FlatGlyphHolder(QWidget* Parent, const char* Name, const QImage& Glyph) {
    auto* holder = new TsiFlatBtn(Parent);
    holder->setObjectName(Name);
    holder->SetGlyph(Glyph);
    holder->hide();
    return holder;
}

} // namespace

// Builds, under one panel, the menu bar, the row of buttons, the hidden glyph holders, the two
// pop-ups and the window's keys, and returns the panel for the caller to place. Every later user
// of actInvisible, btnCall, btnMC, timMCblinker or spumUsers depends on this having run first.
QWidget* TfrmDirectory::BuildCommandBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlToolBar");
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menuBar = new QMenuBar(bar);
    menuBar->setObjectName("mnuDirectory");
    // Every menu item sends its tag to MenuCommand.
    FormControls::AddCommandMenus(menuBar, Menus(), [this](int Tag) { MenuCommand(Tag); });
    actUserProfile = menuBar->findChild<QAction*>("actUserProfile");
    actInvisible = menuBar->findChild<QAction*>("actInvisible");
    actDoNotDisturb = menuBar->findChild<QAction*>("actDoNotDisturb");
    // Both actions are made checkable so their checks can follow SetInvisible and
    // ShowDoNotDisturb.
    actInvisible->setCheckable(true);
    actDoNotDisturb->setCheckable(true);
    layout->addWidget(menuBar);

    // A row of buttons rather than a QToolBar: the main window shows and hides btnCall and
    // btnHangUp directly.
    auto* toolBar = new QWidget(bar);
    toolBar->setObjectName("tbDirectory");
    QHBoxLayout* tools =
        FormControls::AddCommandTools(toolBar, ToolButtons(), [this](int Tag) { MenuCommand(Tag); });
    btnCall = toolBar->findChild<QToolButton*>("btnCall");
    btnHangUp = toolBar->findChild<QToolButton*>("btnHangUp");
    btnProfile = toolBar->findChild<QToolButton*>("btnProfile");
    btnInvisible = toolBar->findChild<QToolButton*>("btnInvisible");
    btnDoNotDisturb = toolBar->findChild<QToolButton*>("btnDoNotDisturb");
    // The hang-up button starts hidden. The cmdEndCalls case shows btnCall again and hides
    // btnHangUp.
    btnHangUp->hide();
    // The profile commands stay off until a selection with a profile turns them on through
    // ShowMiniProfileFor, PalSelected or EnableProfileCommands.
    btnProfile->setEnabled(false);
    actUserProfile->setEnabled(false);

    // The message-center button blinks between the glyphs of its two hidden holders.
    btnMCon = FlatGlyphHolder(bar, "btnMCon", DirectoryImages::Badge(QColor(250, 210, 40), "@", 20));
    // Both badges have the same letter and size and differ only in colour, so a blink changes the
    // colour alone.
    btnMCOff = FlatGlyphHolder(bar, "btnMCOff", DirectoryImages::Badge(QColor(170, 170, 170), "@", 20));
    btnMC = new TsiFlatBtn(toolBar);
    btnMC->setObjectName("btnMC");
    btnMC->setToolTip("Show Message Center");
    // The button starts on the dark glyph, which is also the one SetMessageBlink(false) returns
    // to.
    btnMC->SetGlyph(btnMCOff->Glyph());
    btnMC->setFixedSize(28, 26);
    // The tag matches the other buttons, but the click itself runs through OnClick, which calls
    // MenuCommand directly.
    vcl::setTag(btnMC, cmdMessageCenter);
    btnMC->OnClick = [this](TsiFlatBtn*) { MenuCommand(cmdMessageCenter); };
    tools->addWidget(btnMC);
    // The stretch after btnMC keeps the buttons packed to the left as the bar widens.
    tools->addStretch(1);
    timMCblinker = new QTimer(this);
    timMCblinker->setObjectName("timMCblinker");
    timMCblinker->setInterval(MessageBlinkMs);
    connect(timMCblinker, &QTimer::timeout, this, &TfrmDirectory::timMCblinkerTimer);

    // Glyphs traded by invisibility and do-not-disturb.
    btnVisible = GlyphHolder(bar, "btnVisible", DirectoryImages::Icon(QColor(40, 160, 60), "V"));
    // btnTemp keeps a copy of btnInvisible's first icon, the one for the visible state, so
    // SetInvisible(false) can put it back after btnVisible's glyph has replaced it.
    btnTemp = GlyphHolder(bar, "btnTemp", btnInvisible->icon());
    btnDNDRestore = GlyphHolder(bar, "btnDNDRestore", DirectoryImages::Icon(QColor(60, 160, 60), "D"));
    // The first do-not-disturb icon is kept, so ShowDoNotDisturb(true) can restore it.
    dndOffGlyph_ = btnDoNotDisturb->icon();
    layout->addWidget(toolBar);

    // The user list's pop-up; the user list enables its items by the selected row.
    spumUsers = new QMenu(this);
    spumUsers->setObjectName("spumUsers");
    // Each entry holds an object-name suffix, a caption and a tag. AddCommand names the items
    // "spumUsers_Call" and so on, and the user list looks them up by those names.
    const std::pair<const char*, std::pair<const char*, int>> userItems[] = {
        {"Call", {"Call", cmdCall}},
        {"SendMessage", {"Send Message...", cmdSendMessage}},
        {"UserDetails", {"View User Details...", cmdUserDetails}},
        {"ViewProfile", {"View User Profile...", cmdUserProfile}},
        {"DeleteRoom", {"Delete Room", cmdDeleteRoom}}};
    for (const auto& [name, item] : userItems)
        AddCommand(spumUsers, QString("spumUsers_") + name, item.first, item.second);
    // The server tree's pop-up has no items.
    pupServers = new QMenu(this);
    pupServers->setObjectName("pupServers");

    WireCommandKeys();
    return bar;
}

// Each key is a QShortcut owned by the window and named so it can be found. It fires only while
// this window is active.
void TfrmDirectory::WireCommandKeys() {
    auto key = [this](QKeySequence Keys, const char* Name, std::function<void()> Action) {
        auto* shortcut = new QShortcut(Keys, this);
        shortcut->setObjectName(Name);
        connect(shortcut, &QShortcut::activated, this, std::move(Action));
    };
    // Ctrl+F, Ctrl+M and F5 are the menus' shortcuts.
    key(QKeySequence(Qt::CTRL | Qt::Key_F5), "keyReloadPals", [] {
        if (PalMan)
            PalMan->ReloadPals();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_F10), "keyDebugLog", [] { KAVIOWinMan::ToggleDebugLog(); });
    key(QKeySequence(Qt::Key_F2), "keyRenamePal", [this] { RenamePal(); });
    key(QKeySequence(Qt::Key_F10), "keyEditProfile", [this] { MenuCommand(cmdEditProfile); });
    FormControls::HelpKey(this, HelpTopic);
    // The hook passes every key release in this window to the main window's panic key handler,
    // when a main window exists, and returns false for every event. The static_cast is sound only
    // because the event type is checked first.
    TEventHook::Install(this, [](QEvent* Event) {
        if (Event->type() == QEvent::KeyRelease)
            if (TfrmKAV2Main* main = TfrmKAV2Main::Current()) {
                auto* key = static_cast<QKeyEvent*>(Event);
                main->HandlePanicKey(key->key(), key->modifiers());
            }
        return false;
    });
}

QAction* TfrmDirectory::AddCommand(QMenu* Menu, const QString& Name, const QString& Caption, int Tag) {
    // Pop-up items built through here send their tag to MenuCommand, the same way the menu bar and
    // the tool buttons do.
    return FormControls::AddCommand(Menu, Name, Caption, Tag, [this](int Command) { MenuCommand(Command); });
}

void TfrmDirectory::MenuCommand(int Tag) {
    // Current() can return null, for example while the program closes, so every case that needs
    // the main window checks for it first.
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    switch (Tag) {
    case cmdCall:
        // With the online pal list focused, Call calls the selected pal. From anywhere else it
        // calls the selection in the directory.
        if (focusWidget() == lvPalsOnline)
            CallPal();
        else
            CallSelected();
        break;
    case cmdSendMessage:
        SendMessageTo(false);
        break;
    case cmdDirectConnect:
        DirectConnectForm::ShowDirectConnect();
        break;
    case cmdEnterRoom:
        EnterSelectedRoom();
        break;
    case cmdCreateRoom:
        CreateRoom();
        break;
    case cmdDeletePal:
        ForFocusedPal("Please select a pal to delete", &TfrmDirectory::DeleteFocusedPal);
        break;
    case cmdDoNotDisturb:
        // The main window switches it and tells this window (ShowDoNotDisturb).
        if (main)
            main->ToggleDoNotDisturb();
        break;
    case cmdInvisible:
        ToggleInvisible();
        break;
    case cmdClose:
        close();
        break;
    case cmdRefresh:
        RefreshList();
        break;
    case cmdUserDetails:
        ShowUserDetails();
        break;
    case cmdJoinRoom:
        JoinConference();
        break;
    case cmdIgnoreList:
        KAVIOWinMan::ShowIgnoreList();
        break;
    case cmdUserProfile:
        ShowSelectedProfile();
        break;
    case cmdEndCalls:
        // After all private chats end, the bar swaps back from hang-up to call.
        KAVIOWinMan::EndAllPrivateChats();
        btnCall->setVisible(true);
        btnHangUp->setVisible(false);
        break;
    case cmdDeleteRoom:
        DeleteRoom();
        break;
    case cmdCallPal:
        CallPal();
        break;
    case cmdMessagePal:
    // Both pal pop-ups use SendMessageTo(true): the online list's "Send Message..." and the
    // offline list's "Send Offline Message...".
    case cmdMessageOfflinePal:
        SendMessageTo(true);
        break;
    case cmdRevokeAuthorization:
        ForFocusedPal("Please select a pal first", &TfrmDirectory::RevokeFocusedPal);
        break;
    case cmdAskAuthorization:
        ForFocusedPal("Please select a pal first", &TfrmDirectory::AskFocusedPal);
        break;
    case cmdAddExternalPal:
        KAVIOWinMan::AddExternalPal();
        break;
    case cmdMessageCenter:
        if (main)
            main->ShowMessageCenter(true);
        break;
    case cmdToggleFind:
        ToggleFindPanel();
        break;
    case cmdToggleMiniProfile:
        ToggleMiniProfile();
        break;
    case cmdWebChat:
        KWFiles::OpenDocument(KAVIOglobal::WebChatPage);
        break;
    case cmdFiltering:
        ShowFiltering();
        break;
    case cmdHelpContents:
        FormControls::ShowHelpTopic("HCI_INTRO");
        break;
    case cmdHelpDirectory:
        FormControls::ShowHelpTopic(HelpTopic);
        break;
    case cmdHelpQuickMessages:
        FormControls::ShowHelpTopic("HCI_HOWTOQM");
        break;
    case cmdHelpCalls:
        FormControls::ShowHelpTopic("HCI_HOWTOPRIVATECALL");
        break;
    case cmdEditProfile:
        if (main)
            main->ShowProfileEditor(this);
        break;
    case cmdPanic:
        if (main)
            main->Panic(Settings ? Settings->PanicType : TfrmKAV2Main::PanicMinimize);
        break;
    default:
        KAVIOglobal::SkinMessageBox("Directory", std::to_string(Tag) + NotImplementedText, vcl::mbOK,
                                    KAVIOglobal::mtInformation, this);
        break;
    }
}

// A network's button either switches that network on or off, or opens the options window at its
// page. With no settings, or no stored account for the network, the click does nothing.
void TfrmDirectory::EIMButtonClick(int Network) {
    const auto account = Settings ? Settings->ExternalAccountOf(Network) : std::nullopt;
    if (!account)
        return;
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!account->name.empty() && !account->password.empty()) {
        // The click goes by what the button shows: a network that is on or still trying is
        // turned off (its retries end); one that shows off starts afresh, also when it ended by
        // itself (a refused login) with its flag still on. No other network moves.
        const int shown = ConMan ? ConMan->ExternalIMStatus(Network) : DWYCO_EIM_STATE_OFF;
        account->use = shown != DWYCO_EIM_STATE_ON && shown != DWYCO_EIM_STATE_TRYING;
        if (main)
            main->UpdateExternalNetwork(Network, TfrmKAV2Main::ExternalIMChange::Button);
        return;
    }
    // Without account data the options window opens at the network's page.
    KAVIOglobal::OptionsNetworkPage = Network;
    if (main)
        main->ShowOptions(this);
    // The options window may have closed the program meanwhile.
    if (TfrmKAV2Main* after = TfrmKAV2Main::Current())
        after->UpdateExternalIM(false);
}

void TfrmDirectory::ExternalIMStatus(int Network, int Status) {
    // Networks outside the ICQ to Yahoo range, and networks whose button was never built, are
    // ignored. This also keeps the index inside the holder arrays.
    if (Network < DWYCO_EIM_ICQ || Network > DWYCO_EIM_YAHOO || !btnEIM[Network])
        return;
    // The button takes the glyph of one of its three hidden holders. Any status other than on or
    // trying shows the off glyph.
    const QToolButton* glyph = Status == DWYCO_EIM_STATE_ON       ? btnEIMOn[Network]
                               : Status == DWYCO_EIM_STATE_TRYING ? btnEIMTrying[Network]
                                                                  : btnEIMOff[Network];
    btnEIM[Network]->setIcon(glyph->icon());
    ShowExternalIMHint(Network);
}

// The buttons follow the networks' status events; there is nothing to ask the engine here.
void TfrmDirectory::RefreshExternalIM() {}

// The connection manager gets the new state first. The glyph, the hint, the menu check and the
// title then follow it, for example "<AppTitle> Directory - You are INVISIBLE". After that the
// current room or server is entered again.
void TfrmDirectory::SetInvisible(bool Invisible) {
    if (ConMan)
        ConMan->SetInvisible(Invisible);
    btnInvisible->setIcon(Invisible ? btnVisible->icon() : btnTemp->icon());
    btnInvisible->setToolTip(Invisible ? "Make Me Visible" : "Make Me Invisible");
    actInvisible->setChecked(Invisible);
    const std::string title = Settings ? Settings->AppTitle : std::string("KAVIO");
    setWindowTitle(QString::fromStdString(title + " Directory" + (Invisible ? " - You are INVISIBLE" : "")));
    // The server sees the new state when the selected server or room is entered again.
    QTreeWidgetItem* node = tvRooms ? tvRooms->currentItem() : nullptr;
    // A top-level node, the "Click to Switch" placeholder, and an empty tree are not re-entered.
    if (!node || !node->parent() || node->text(0) == "Click to Switch")
        return;
    // A node with a grandparent is a room and is entered again. A node one level down is a server
    // and is switched to again.
    if (node->parent()->parent())
        EnterRoom(node->text(0).toStdString(), false);
    else
        SwitchServer(node->text(0).toStdString());
}

void TfrmDirectory::ToggleInvisible() {
    // Without a connection manager the current state reads as visible, so the toggle asks for
    // invisible.
    SetInvisible(!(ConMan && ConMan->GetInvisible()));
}

// Off set to true means do-not-disturb is off. The menu check therefore shows the opposite of Off,
// and the button shows the original glyph.
void TfrmDirectory::ShowDoNotDisturb(bool Off) {
    btnDoNotDisturb->setIcon(Off ? dndOffGlyph_ : btnDNDRestore->icon());
    btnDoNotDisturb->setToolTip(Off ? "Turn On Do not Disturb" : "Turn Off Do not Disturb");
    actDoNotDisturb->setChecked(!Off);
}

void TfrmDirectory::SetMessageBlink(bool On) {
    if (On) {
        // QTimer::start restarts a running timer, so calling this again only moves the next flip
        // later.
        timMCblinker->start();
        return;
    }
    // Stopping also resets the phase and shows the dark glyph, so the button never stays lit after
    // blinking ends.
    timMCblinker->stop();
    FBlinkOn = false;
    btnMC->SetGlyph(btnMCOff->Glyph());
}

void TfrmDirectory::timMCblinkerTimer() {
    // The first tick after start lights the button, because SetMessageBlink(false) always leaves
    // FBlinkOn false.
    FBlinkOn = !FBlinkOn;
    btnMC->SetGlyph((FBlinkOn ? btnMCon : btnMCOff)->Glyph());
}
