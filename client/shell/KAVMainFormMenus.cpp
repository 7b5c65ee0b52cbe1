// The main window's toolbar, menus and tray icon, the one command handler behind them, the
// status bar's icon clicks, and the operations those commands switch (do-not-disturb, mute,
// the self view's place, the first placement of the window).
#include "KAVMainForm.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

#include "DialogService.h"
#include "DirectoryForm.h"
#include "EventHook.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "KAVIOAboutForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWFiles.h"
#include "KWFormUtils.h"
#include "PreviewForm.h"
#include "SoundsForm.h"
#include "TrayIcon.h"
#include "kavioCallMan.h"

namespace {

// Shown after the tag number in OnMenuCommand's default case: tag 42, for example, reads "42 -
// menu action not implemented yet".
const char* const NotImplementedText = " - menu action not implemented yet";
// Used both as tbMain's icon size and as the picture size passed to AddCommandTools, so the two
// stay equal.
constexpr int ToolbarIconSize = 26;
constexpr int ToolbarButtonSize = 38;
// The logo is scaled to this height; its width follows the picture's aspect ratio.
constexpr int LogoHeight = 34;

// An item with empty name and caption and tag 0, placed in the lists below where one group of
// items ends.
const FormControls::CommandItem Separator{"", "", 0};

// The Window menu is filled as it opens; the Check For Updates caption takes the product name.
const std::vector<FormControls::CommandMenu>& Menus() {
    using M = TfrmKAV2Main;
    // Built once on first call and returned by reference. Each item gives object name, caption,
    // command tag and shortcut. BuildCommands looks the menus and actions up again by these object
    // names, so a rename here needs the same rename there. The Window menu is left empty because
    // RebuildWindowMenu refills it each time it opens.
    static const std::vector<FormControls::CommandMenu> menus = {
        {"mnuFile",
         "&File",
         {{"mnuDoNotDisturb", "&Do Not Disturb", M::cmdDoNotDisturb, QKeySequence(Qt::CTRL | Qt::Key_N)},
          {"mnuHangup", "&Hang Up (Disconnect)", M::cmdHangup, QKeySequence(Qt::CTRL | Qt::Key_H)},
          Separator,
          {"mnuExit", "E&xit", M::cmdExit, {}}}},
        {"mnuView",
         "&View",
         {{"mnuDirectory", "&Directory", M::cmdDirectory, {}},
          {"mnuMessageCenter", "&Message Center", M::cmdMessageCenter, {}},
          {"mnuSelfView", "&Self View", M::cmdSelfView, {}},
          {"mnuTextChat", "&Text Chat", M::cmdTextChat, {}}}},
        {"mnuTools",
         "&Tools",
         {{"mnuIgnoreList", "Show User &Ignore List...", M::cmdIgnoreList,
           QKeySequence(Qt::CTRL | Qt::Key_I)},
          Separator,
          {"mnuChangeSkin", "&Change Skin...", M::cmdChangeSkin, QKeySequence(Qt::CTRL | Qt::Key_A)},
          Separator,
          {"mnuEditProfile", "Create/Edit My Extended &Profile...", M::cmdEditProfile,
           QKeySequence(Qt::CTRL | Qt::Key_E)},
          {"mnuSounds", "Configure &Sounds...", M::cmdSounds, {}},
          Separator,
          {"mnuBackup", "Account Backup Utility...", M::cmdBackup, {}},
          {"mnuOptions", "&Options...", M::cmdOptions, QKeySequence(Qt::CTRL | Qt::Key_O)}}},
        {"mnuWindow", "&Window", {}},
        {"mnuHelp",
         "&Help",
         {{"mnuHelpContents", "Help Contents...", M::cmdHelpContents, QKeySequence(Qt::Key_F1)},
          {"mnuHelpWindow", "Help for this Window...", M::cmdHelpWindow, {}},
          {"mnuOnlineHelp", "&Online Help... (Internet)", M::cmdOnlineHelp, {}},
          {"mnuFirewallHelp", "Information on Firewalls and Proxies... (Internet)", M::cmdPortsHelp, {}},
          Separator,
          {"mnuCheckForUpdates", "Check For Updates to KAVIO...", M::cmdCheckForUpdates, {}},
          {"mnuServerPassword", "Enter Server Password...", M::cmdServerPassword, {}},
          Separator,
          {"mnuAbout", "&About...", M::cmdAbout, {}}}},
    };
    return menus;
}

// Entries with empty name and tag 0 mark gaps between groups. Mute and talk share the letter "M"
// and differ only in colour. BuildCommands hides btnTalk and SetMute swaps the two, so only one of
// them shows at a time.
const std::vector<FormControls::CommandTool>& ToolButtons() {
    using M = TfrmKAV2Main;
    static const std::vector<FormControls::CommandTool> buttons = {
        {"btnDirectory", "Show/Hide Directory", M::cmdDirectory, QColor(60, 120, 200), "D"},
        {"btnOptions", "Show Options/Setup Dialog", M::cmdOptions, QColor(120, 120, 140), "O"},
        {"btnEmail", "Send a picture E-mail", M::cmdEmail, QColor(60, 160, 200), "E"},
        {"", "", 0, {}, ""},
        {"btnMute", "Push to Mute Microphone", M::cmdMute, QColor(40, 160, 70), "M"},
        {"btnTalk", "Push to Enable Microphone", M::cmdTalk, QColor(200, 60, 40), "M"},
        {"btnSelfView", "Show/Hide Self View", M::cmdSelfView, QColor(40, 120, 210), "S"},
        {"btnHangup", "Hang Up All Calls", M::cmdHangup, QColor(200, 40, 40), "H"},
        {"", "", 0, {}, ""},
        {"btnMessageCenter", "Show Message Center", M::cmdMessageCenter, QColor(240, 190, 40), "@"},
        {"btnWebChat", "Internet Web Chat", M::cmdWebChat, QColor(40, 110, 220), "W"},
    };
    return buttons;
}

// Falls back to "KAVIO" when Settings is null or its name is empty. It is read at each call, so
// captions take the name current when BuildCommands runs.
std::string ProductName() {
    return Settings && !Settings->ProductName.empty() ? Settings->ProductName : "KAVIO";
}

} // namespace

// Builds the menu bar and toolbar from the two tables, routes every tag to OnMenuCommand, then
// fetches the created menus, actions and buttons by object name into the members the rest of the
// window uses. It also wires the button hints, the logo link, the status bar clicks and the tray
// icon.
void TfrmKAV2Main::BuildCommands() {
    auto* menus = menuBar();
    menus->setObjectName("MainMenu1");
    // One closure serves menus and tool buttons alike. A menu item and a button with the same tag
    // run the same case, e.g. mnuDirectory and btnDirectory both reach cmdDirectory.
    const FormControls::CommandRun command = [this](int Tag) { OnMenuCommand(Tag); };
    FormControls::AddCommandMenus(menus, Menus(), command);
    // findChild searches recursively by object name, so submenus and actions are found wherever
    // AddCommandMenus placed them.
    auto menu = [menus](const char* name) { return menus->findChild<QMenu*>(name); };
    auto item = [menus](const char* name) { return menus->findChild<QAction*>(name); };
    mnuFile = menu("mnuFile");
    mnuView = menu("mnuView");
    mnuTools = menu("mnuTools");
    mnuWindow = menu("mnuWindow");
    mnuHelp = menu("mnuHelp");
    mnuDoNotDisturb = item("mnuDoNotDisturb");
    mnuHangup = item("mnuHangup");
    mnuExit = item("mnuExit");
    mnuDirectory = item("mnuDirectory");
    mnuMessageCenter = item("mnuMessageCenter");
    mnuSelfView = item("mnuSelfView");
    mnuTextChat = item("mnuTextChat");
    mnuIgnoreList = item("mnuIgnoreList");
    mnuChangeSkin = item("mnuChangeSkin");
    mnuEditProfile = item("mnuEditProfile");
    mnuSounds = item("mnuSounds");
    mnuBackup = item("mnuBackup");
    mnuOptions = item("mnuOptions");
    mnuHelpContents = item("mnuHelpContents");
    mnuHelpWindow = item("mnuHelpWindow");
    mnuOnlineHelp = item("mnuOnlineHelp");
    mnuFirewallHelp = item("mnuFirewallHelp");
    mnuCheckForUpdates = item("mnuCheckForUpdates");
    mnuServerPassword = item("mnuServerPassword");
    mnuAbout = item("mnuAbout");
    // Made checkable so that ToggleDoNotDisturb's setChecked shows the current state as a tick.
    mnuDoNotDisturb->setCheckable(true);
    // With no product name set, this reads "Check For Updates to KAVIO...".
    mnuCheckForUpdates->setText(QString::fromStdString("Check For Updates to " + ProductName() + "..."));
    // Revealed by Ctrl+Shift+F11 (keyPressEvent).
    mnuServerPassword->setVisible(false);
    // Rebuilt just before each opening so the list matches the windows of that moment. Passing
    // this as Shower leaves out any window whose object name equals the main window's.
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] { RebuildWindowMenu(mnuWindow, this); });

    tbMain = addToolBar("Toolbar");
    tbMain->setObjectName("tbMain");
    tbMain->setMovable(false);
    tbMain->setIconSize(QSize(ToolbarIconSize, ToolbarIconSize));
    // A panel of buttons rather than toolbar actions: mute and talk show and hide directly.
    auto* panel = new QWidget(tbMain);
    panel->setObjectName("pnlButtons");
    // The row is kept so the logo can be added after a stretch at its right end.
    QHBoxLayout* row =
        FormControls::AddCommandTools(panel, ToolButtons(), command, ToolbarIconSize, ToolbarButtonSize);
    // The hint goes to the status bar while the mouse is over the button.
    for (QToolButton* button : panel->findChildren<QToolButton*>())
        TEventHook::Install(button, [this, button](QEvent* Event) {
            // Returning false lets the button go on handling the event as usual.
            if (Event->type() == QEvent::Enter)
                sbMain->SetText(button->toolTip());
            else if (Event->type() == QEvent::Leave)
                sbMain->SetText(QString());
            return false;
        });
    // The buttons sit inside the panel, not directly in tbMain. The recursive findChild still
    // reaches them.
    auto button = [this](const char* name) { return tbMain->findChild<QToolButton*>(name); };
    btnDirectory = button("btnDirectory");
    btnOptions = button("btnOptions");
    btnEmail = button("btnEmail");
    btnMute = button("btnMute");
    btnTalk = button("btnTalk");
    btnSelfView = button("btnSelfView");
    btnHangup = button("btnHangup");
    btnMessageCenter = button("btnMessageCenter");
    btnWebChat = button("btnWebChat");
    // The window starts unmuted: only the mute button shows until SetMute(true) swaps them.
    btnTalk->hide();
    // While disabled, sbMainItemClick ignores clicks on the CAMERA item.
    btnSelfView->setEnabled(false);

    imgPNG = new QLabel(panel);
    imgPNG->setObjectName("imgPNG");
    imgPNG->setPixmap(TfrmKAVIOAbout::Logo().scaledToHeight(LogoHeight, Qt::SmoothTransformation));
    imgPNG->setCursor(Qt::PointingHandCursor);
    imgPNG->setToolTip(QString::fromStdString("Go to the " + ProductName() + " Website"));
    // Only a left-button release opens the home page. Returning false leaves the label's own
    // handling of every event untouched.
    TEventHook::Install(imgPNG, [](QEvent* Event) {
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
            KWFiles::OpenDocument(KAVIOglobal::HomePage);
        return false;
    });
    // The stretch takes the free width, pushing the logo to the far right of the buttons.
    row->addStretch(1);
    row->addWidget(imgPNG);
    tbMain->addWidget(panel);

    // Status bar items pass their state at the time of the click; sbMainItemClick uses it only for
    // CAMERA.
    sbMain->OnItemClick = [this](TKAV2StatusBar*, const std::string& ItemName, bool bOn) {
        sbMainItemClick(ItemName, bOn);
    };
    // Entering or leaving the window clears a hint left behind.
    TEventHook::Install(this, [this](QEvent* Event) {
        // Returning false lets the window handle Enter and Leave as usual.
        if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave)
            sbMain->SetText(QString());
        return false;
    });

    TrayIcon1 = new vcl::TrayIcon(this);
    TrayIcon1->setObjectName("TrayIcon1");
    // ilQMTray: the new-message picture and its dark phase, cycled while a message waits.
    TrayIcon1->setImages(
        {QIcon(TKAV2StatusBar::Picture("QM", true)), QIcon(TKAV2StatusBar::Picture("QM", false))});
    TrayIcon1->setHint(QString::fromStdString(ProductName()));
    // The tray click opens the message center the same way the status bar's QM item does.
    TrayIcon1->OnClick = [this] { sbMainItemClick("QM", sbMain->ItemState("QM")); };
    // A double click runs the same handler as a single click.
    TrayIcon1->OnDblClick = TrayIcon1->OnClick;
}

// One switch serves menus, tool buttons, the tray and the status bar. Tags with no case show a
// notice box instead of failing silently.
void TfrmKAV2Main::OnMenuCommand(int Tag) {
    switch (Tag) {
    case cmdExit:
        close();
        break;
    case cmdDoNotDisturb:
        ToggleDoNotDisturb();
        break;
    case cmdHangup:
        if (ConMan && ConMan->CallMan)
            ConMan->CallMan->HangupAllCalls();
        break;
    case cmdEmail:
        KAVIOWinMan::ShowEmailForm();
        break;
    case cmdOnlineHelp:
        KWFiles::OpenDocument(KAVIOglobal::OnlineHelpPage);
        break;
    case cmdAbout:
        TfrmKAVIOAbout::Execute();
        break;
    case cmdPortsHelp:
        KWFiles::OpenDocument(KAVIOglobal::PortsHelpPage);
        break;
    case cmdHelpContents:
        FormControls::ShowHelpTopic("HCI_INTRO");
        break;
    case cmdHelpWindow:
        FormControls::ShowHelpTopic("HCI_MAIN");
        break;
    case cmdCheckForUpdates:
        CheckForUpdates();
        break;
    case cmdServerPassword:
        KAVIOWinMan::ShowServerPassword();
        break;
    case cmdDirectory:
        // Toggles: hides the directory when it is shown and shows it otherwise.
        ShowDirectory(!DirectoryShown);
        break;
    case cmdMessageCenter:
        // Restore false makes an already visible, unminimised message center hide. A missing one
        // is created and a minimised one restored, as in ShowMessageCenter.
        ShowMessageCenter(false);
        break;
    case cmdSelfView:
        // Ignored when video is turned off in the settings. With no Settings at all it still
        // toggles.
        if (!(Settings && Settings->NoVideo))
            ShowSelfView(!SelfViewShown);
        break;
    case cmdTextChat:
        TogglePublicChat();
        break;
    case cmdOptions:
        ShowOptions();
        break;
    case cmdChangeSkin:
        KAVIOWinMan::ShowSkinChooser();
        break;
    case cmdIgnoreList:
        KAVIOWinMan::ShowIgnoreList();
        break;
    case cmdHomePage:
        KWFiles::OpenDocument(KAVIOglobal::HomePage);
        break;
    case cmdSounds:
        TfrmSounds::Execute();
        break;
    case cmdEditProfile:
        ShowProfileEditor();
        break;
    case cmdWebChat:
        KWFiles::OpenDocument(KAVIOglobal::WebChatPage);
        break;
    case cmdBackup:
        ShowBackupUtility();
        break;
    case cmdTalk:
        SetMute(false);
        break;
    case cmdMute:
        SetMute(true);
        break;
    case cmdPanic:
        // Without Settings the panic falls back to minimising.
        Panic(Settings ? Settings->PanicType : PanicMinimize);
        break;
    default:
        KAVIOglobal::SkinMessageBox("Menu Item", std::to_string(Tag) + NotImplementedText, vcl::mbOK,
                                    KAVIOglobal::mtInformation, this);
        break;
    }
}

// For CAMERA, both the status icon and the preview's pause state flip. A click with bOn true sets
// the icon off and toggles the preview's pause.
void TfrmKAV2Main::sbMainItemClick(const std::string& ItemName, bool bOn) {
    if (ItemName == "DND") {
        ToggleDoNotDisturb();
    } else if (ItemName == "QM") {
        ShowMessageCenter(true);
    } else if (ItemName == "CAMERA") {
        // Before the self view was ever opened there is nothing to pause.
        if (!btnSelfView->isEnabled() || !FPreview)
            return;
        sbMain->SetItemState("CAMERA", !bOn);
        FPreview->SetPaused(!FPreview->Paused());
    }
}

void TfrmKAV2Main::ToggleDoNotDisturb() {
    // Off is the new state when do-not-disturb is on now.
    const bool on = !(ConMan && ConMan->DoNotDisturb);
    if (ConMan)
        ConMan->SetDoNotDisturb(on);
    mnuDoNotDisturb->setChecked(on);
    sbMain->SetItemState("DND", on);
    if (FDirectory)
        FDirectory->ShowDoNotDisturb(!on);
}

// Mute true shows the talk button, which unmutes, and hides the mute button. The buttons change
// even when there is no ConMan.
void TfrmKAV2Main::SetMute(bool Mute) {
    btnTalk->setVisible(Mute);
    btnMute->setVisible(!Mute);
    if (ConMan)
        ConMan->SetMute(Mute);
}

// Only the top-right mode moves anything, and only while the self view exists and is shown; any
// other mode leaves it where it is.
void TfrmKAV2Main::ArrangeSelfView(int Mode) {
    if (Mode == ArrangeTopRight && SelfViewShown && FPreview)
        KWFormUtils::PlaceTopRight(FPreview);
}

void TfrmKAV2Main::FormShow() {
    // Only the first show places the window: later ones keep where the user moved it.
    if (FPlaced)
        return;
    // Set before the restore so a show raised during placement does not place the window twice.
    FPlaced = true;
    // The size follows the skin; only the place is restored.
    if (!KWFormUtils::RestoreFormPosition(this, false, true))
        KWFormUtils::PlaceTopLeft(this);
}
