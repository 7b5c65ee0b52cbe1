// The main window's toolbar, menus, tray and command handler on the default world: every tag
// through its menu item or button, the status bar's icons, the hidden server-password item,
// the Window menu and the close query.
#include "MainFormFixture.h"

#include "AcceptCallForm.h"
#include "DirectoryForm.h"
#include "EventHook.h"
#include "IgnoreListForm.h"
#include "KAV2StatusBar.h"
#include "KAVBackupForm.h"
#include "KAVIOAboutForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "MessageCenterForm.h"
#include "OptionsForm.h"
#include "PreviewForm.h"
#include "PublicChatForm.h"
#include "RecordingHelp.h"
#include "ServerPasswordForm.h"
#include "SkinChooserForm.h"
#include "SoundsForm.h"
#include "TrayIcon.h"
#include "VclTag.h"
#include "WhenModal.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gmock/gmock.h>

#include <memory>
#include <ostream>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

// Drives the main window through a table of commands and through single tests of its menus, status
// bar, tray, Window menu and close query, after registering a QtEnvironment with gtest for the
// whole binary. Each CommandRow names a menu item or toolbar button, or none for a direct
// OnMenuCommand call, plus an arrange step run before the press and a check run after it.
// MainFormMenus swaps the shell opener and help service for recorders in SetUp and restores them
// in TearDown, so checks read what was opened, which help topic was asked for and which modal
// windows came from seen_. Modal windows are cancelled and message boxes scripted before the
// command runs, so no test waits on a user, and engine calls are read from dwyco_script's log,
// cleared just before the command.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// What a command left behind, for the rows to check.
struct Seen {
    // Filled by the stub opener set in SetUp, which keeps only its first argument, in call order.
    std::vector<std::string> opened; // the URL opener's targets
    vcl::RecordingHelp help;         // help topics asked for
    // Filled by cancelModal from the Qt meta-object, in the order the windows appeared, so a row
    // can require exactly one.
    std::vector<std::string> modals; // class names of the modal windows answered
};

// Base fixture for every test here: it reroutes URL opening and help requests into seen_ for the
// test's lifetime.
class MainFormMenus : public MainFormFixture {
protected:
    // The directory is turned off so started() opens no directory window; the tests that need one
    // set ShowDirectory back to true before building the form.
    void SetUp() override {
        MainFormFixture::SetUp();
        Settings->ShowDirectory = false;
        // The stub ignores the remaining arguments and returns a fixed nonzero value, so any
        // opened target appears in seen_.opened instead of reaching the shell.
        KWFiles::SetShellOpener([this](const std::string& file, const std::string&, const std::string&, int) {
            seen_.opened.push_back(file);
            return 42;
        });
        // The previous help service is kept because seen_.help dies with the fixture, and TearDown
        // must put the old service back before that happens.
        previousHelp_ = vcl::setHelp(&seen_.help);
    }
    void TearDown() override {
        // Undoes SetUp's swaps before the base fixture tears down the form.
        vcl::setHelp(previousHelp_);
        KWFiles::SetShellOpener({});
        MainFormFixture::TearDown();
    }

    // Answers the next modal window of class T with Cancel, noting that it came.
    template <typename T>
    void cancelModal() {
        // Registers a handler for the next modal window of type T; reject() ends it with Cancel so
        // the code that opened it can return, and the cast requires T to be a QDialog.
        kavio::test::whenModal<T>([this](T& window) {
            seen_.modals.push_back(window.metaObject()->className());
            static_cast<QDialog&>(window).reject();
        });
    }

    // Clicks the named menu item or toolbar button of the main window.
    static void press(TfrmKAV2Main& f, const std::string& sender) {
        // Menu-bar actions are searched before toolbar buttons, so a name found in both resolves
        // to the menu item; a missing name is a non-fatal failure and the row's check still runs.
        const QString name = QString::fromStdString(sender);
        if (auto* action = f.menuBar()->findChild<QAction*>(name))
            action->trigger();
        else if (auto* button = f.tbMain->findChild<QToolButton*>(name))
            button->click();
        else
            ADD_FAILURE() << "no item or button " << sender;
    }

    // What the current test's commands left behind; cleared only by the fixture being rebuilt for
    // each test.
    Seen seen_;
    // Help service active before SetUp, restored in TearDown.
    vcl::HelpService* previousHelp_ = nullptr;
};

// ---- one row per tag, through its item or button ----

struct CommandRow {
    const char* name;
    // Tested by its first character: an empty string makes the test call OnMenuCommand(tag)
    // directly instead of pressing anything.
    const char* sender; // a menu item or toolbar button; empty: OnMenuCommand(tag) as other windows send it
    int tag;
    // Runs before the engine log is cleared, so engine calls it causes are not seen by check.
    std::function<void(MainFormMenus&, vcl::ScriptedDialogs&)> arrange;
    // Runs after the command; receives the form, the recorded Seen and the scripted dialogs.
    std::function<void(TfrmKAV2Main&, const Seen&, vcl::ScriptedDialogs&)> check;
};
// Gives gtest readable parameter output, for example "Exit (tag 101)".
void PrintTo(const CommandRow& r, std::ostream* os) {
    *os << r.name << " (tag " << r.tag << ")";
}

// The row lambdas receive MainFormMenus&; they downcast to this class to reach cancelNext and
// noServerEntered, which is valid because every row runs under this fixture.
class MainFormCommandTable : public MainFormMenus, public ::testing::WithParamInterface<CommandRow> {
public:
    template <typename T>
    void cancelNext() {
        // Public entry to the protected cancelModal, for use from the row lambdas.
        cancelModal<T>();
    }
    // The engine enters its first server at login; some rows want none entered.
    // The engine's state is polled while events run, so a row may start with it still offline or
    // already online: these rows set it.
    void noServerEntered() {
        // Both the form's flag and the connection manager's state are set, so the offline branch
        // is taken whichever state polling left behind.
        form().DirectoryOnline = false;
        form().ConMan->DirectoryState = dsOffline;
    }
};

// Requires exactly one opened target, equal to page.
auto opened(const std::string& page) {
    return [page](TfrmKAV2Main&, const Seen& s, vcl::ScriptedDialogs&) {
        EXPECT_THAT(s.opened, ElementsAre(page));
    };
}
// The ASSERT stops the check before indexing requests()[0] when no request or more than one was
// made.
auto helpTopic(const std::string& topic) {
    return [topic](TfrmKAV2Main&, const Seen& s, vcl::ScriptedDialogs&) {
        ASSERT_EQ(s.help.requests().size(), 1u);
        EXPECT_EQ(s.help.requests()[0].topic, topic);
    };
}
// Arrange queues a Cancel for the next T; check requires exactly one modal answered, of class
// className.
template <typename T>
CommandRow modalRow(const char* name, const char* sender, int tag, const char* className) {
    return {name, sender, tag,
            [](MainFormMenus& t, vcl::ScriptedDialogs&) {
                static_cast<MainFormCommandTable&>(t).cancelNext<T>();
            },
            [className](TfrmKAV2Main&, const Seen& s, vcl::ScriptedDialogs&) {
                EXPECT_THAT(s.modals, ElementsAre(className));
            }};
}
// Requires exactly one message box whose text begins with text; anything after the prefix is not
// checked.
auto noteSaid(std::string text) {
    return [text](TfrmKAV2Main&, const Seen&, vcl::ScriptedDialogs& d) {
        ASSERT_EQ(d.messageBoxes().size(), 1u);
        EXPECT_THAT(d.messageBoxes()[0].text, StartsWith(text));
    };
}
// Scripts an OK answer for a message box matching fragment; it must be queued in arrange because
// the box is modal and would block the command.
auto answerNote(std::string fragment) {
    return [fragment](MainFormMenus&, vcl::ScriptedDialogs& d) {
        d.answerMessageBox(vcl::mrOk, false, fragment);
    };
}
// Requires exactly one call named call since the log was cleared; the argument is compared only
// when arg is given, e.g. ("dwyco_set_dnd", "on", "1") needs the single call's "on" to be "1".
auto engineCalled(std::string call, std::string arg = {}, std::string value = {}) {
    return [call, arg, value](TfrmKAV2Main&, const Seen&, vcl::ScriptedDialogs&) {
        const auto calls = dwyco_script::calls(call);
        ASSERT_EQ(calls.size(), 1u) << call;
        if (!arg.empty()) {
            EXPECT_EQ(calls[0].arg(arg), value);
        }
    };
}
// Arrange step for rows that need no setup.
auto nothing() {
    return [](MainFormMenus&, vcl::ScriptedDialogs&) {};
}
// Looks the e-mail window up through the window manager rather than the main form.
auto emailShown() {
    return [](TfrmKAV2Main&, const Seen&, vcl::ScriptedDialogs&) {
        // The e-mail window belongs to the application, not to the main window.
        std::unique_ptr<QWidget> email(KAVIOWinMan::FindForm("TfrmEmail"));
        ASSERT_TRUE(email);
        EXPECT_TRUE(email->isVisible());
    };
}
auto messageCenterShown() {
    // ASSERT first so the visibility check never dereferences a null window.
    return [](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) {
        ASSERT_TRUE(f.FMessageCenter);
        EXPECT_TRUE(f.FMessageCenter->isVisible());
    };
}
auto directoryShown() {
    // Also requires the form's DirectoryShown flag, so the window and the flag must agree.
    return [](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) {
        ASSERT_TRUE(f.FDirectory);
        EXPECT_TRUE(f.FDirectory->isVisible());
        EXPECT_TRUE(f.DirectoryShown);
    };
}
// The default settings open the self view, so one press normally hides it (false); with NoVideo
// set the row expects it shown after the press (true).
auto selfViewFlipped(bool shownAfter) {
    return [shownAfter](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) {
        EXPECT_EQ(f.SelfViewShown, shownAfter);
        ASSERT_TRUE(f.FPreview);
        EXPECT_EQ(f.FPreview->isVisible(), shownAfter);
    };
}
// Talk is visible exactly while muted and Mute exactly while not; isVisibleTo(&f) checks this
// without the form being shown.
auto muted(bool on) {
    return [on](TfrmKAV2Main& f, const Seen& s, vcl::ScriptedDialogs& d) {
        // Reuses engineCalled: "on" must be "1" for Mute (tag 401) and "0" for Talk (tag 400).
        engineCalled("dwyco_set_all_mute", "on", on ? "1" : "0")(f, s, d);
        EXPECT_EQ(f.btnTalk->isVisibleTo(&f), on);
        EXPECT_EQ(f.btnMute->isVisibleTo(&f), !on);
    };
}
// Appended to the tag number, e.g. "999 - menu action not implemented yet" for tag 999.
const std::string NotImplemented = " - menu action not implemented yet";

TEST_P(MainFormCommandTable, TheTagDoesWhatItsItemSays) {
    const CommandRow& row = GetParam();
    // started() runs the login path, so rows see an engine and a self view, unlike form() alone.
    TfrmKAV2Main& f = started();
    EXPECT_TRUE(f.SelfViewShown) << "the default settings open the self view";
    // Arrange comes before clearLog, so only calls made by the command itself are counted.
    row.arrange(*this, dialogs_);
    dwyco_script::clearLog();
    // An empty sender sends the tag as other windows do, bypassing any item.
    if (*row.sender)
        press(f, row.sender);
    else
        f.OnMenuCommand(row.tag);
    // Checks that the pressed item carries the row's tag, so a row cannot pass by reaching the
    // right handler through a wrongly tagged item.
    if (*row.sender) {
        // The sender carries the row's tag.
        const QString name = QString::fromStdString(row.sender);
        // Same lookup order as press, so the object checked is the one that was clicked.
        QObject* sender = f.menuBar()->findChild<QAction*>(name);
        if (!sender)
            sender = f.tbMain->findChild<QToolButton*>(name);
        EXPECT_EQ(vcl::tag(sender), row.tag);
    }
    row.check(f, seen_, dialogs_);
}

// The name generator uses each row's name as the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Tags, MainFormCommandTable,
    ::testing::Values(
        CommandRow{"Exit", "mnuExit", 101, nothing(),
                   [](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) { EXPECT_TRUE(f.IsClosing()); }},
        CommandRow{"DoNotDisturb", "mnuDoNotDisturb", 102, nothing(),
                   [](TfrmKAV2Main& f, const Seen& s, vcl::ScriptedDialogs& d) {
                       // Do Not Disturb is checked in three places: the engine flag, the checked
                       // menu item and the status bar's DND icon.
                       engineCalled("dwyco_set_dnd", "on", "1")(f, s, d);
                       EXPECT_TRUE(f.mnuDoNotDisturb->isChecked());
                       EXPECT_TRUE(f.sbMain->ItemState("DND"));
                   }},
        CommandRow{"HangUpItem", "mnuHangup", 103, nothing(), engineCalled("dwyco_hangup_all_calls")},
        CommandRow{"HangUpButton", "btnHangup", 103, nothing(), engineCalled("dwyco_hangup_all_calls")},
        CommandRow{"EmailButton", "btnEmail", 104, nothing(), emailShown()},
        CommandRow{"OnlineHelp", "mnuOnlineHelp", 201, nothing(), opened(KAVIOglobal::OnlineHelpPage)},
        modalRow<TfrmKAVIOAbout>("About", "mnuAbout", 202, "TfrmKAVIOAbout"),
        CommandRow{"PortsHelp", "mnuFirewallHelp", 203, nothing(),
                   [](TfrmKAV2Main&, const Seen& s, vcl::ScriptedDialogs&) {
                       // Only the end of the opened address is checked.
                       EXPECT_THAT(s.opened, ElementsAre(EndsWith("help/view.php?Page=ports")));
                   }},
        CommandRow{"HelpContents", "mnuHelpContents", 204, nothing(), helpTopic("HCI_INTRO")},
        CommandRow{"HelpForThisWindow", "mnuHelpWindow", 205, nothing(), helpTopic("HCI_MAIN")},
        CommandRow{"CheckForUpdatesOffline", "mnuCheckForUpdates", 206,
                   [](MainFormMenus& t, vcl::ScriptedDialogs& d) {
                       // The update check shows this note only when no server is entered, so the
                       // row forces that state first.
                       static_cast<MainFormCommandTable&>(t).noServerEntered();
                       // The note's answer is scripted before the press because the box is modal.
                       answerNote("Please enter a server before checking for updates")(t, d);
                   },
                   noteSaid("Please enter a server before checking for updates")},
        modalRow<TfrmServerPassword>("ServerPassword", "mnuServerPassword", 207, "TfrmServerPassword"),
        CommandRow{"DirectoryItem", "mnuDirectory", 301, nothing(), directoryShown()},
        CommandRow{"DirectoryButton", "btnDirectory", 301, nothing(), directoryShown()},
        CommandRow{"MessageCenterItem", "mnuMessageCenter", 302, nothing(), messageCenterShown()},
        CommandRow{"MessageCenterButton", "btnMessageCenter", 302, nothing(), messageCenterShown()},
        CommandRow{"SelfViewItem", "mnuSelfView", 303, nothing(), selfViewFlipped(false)},
        CommandRow{"SelfViewButton", "btnSelfView", 303, nothing(), selfViewFlipped(false)},
        CommandRow{"SelfViewWithoutVideo", "mnuSelfView", 303,
                   [](MainFormMenus&, vcl::ScriptedDialogs&) { Settings->NoVideo = true; },
                   selfViewFlipped(true)},
        CommandRow{"TextChat", "mnuTextChat", 304, nothing(),
                   [](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) {
                       // The public chat window is created on demand, so it is asserted before its
                       // visibility is read.
                       ASSERT_TRUE(f.FPublicChat);
                       EXPECT_TRUE(f.FPublicChat->isVisible());
                   }},
        modalRow<TfrmOptions>("OptionsItem", "mnuOptions", 305, "TfrmOptions"),
        modalRow<TfrmOptions>("OptionsButton", "btnOptions", 305, "TfrmOptions"),
        modalRow<TfrmSkinChooser>("ChangeSkin", "mnuChangeSkin", 306, "TfrmSkinChooser"),
        CommandRow{"IgnoreList", "mnuIgnoreList", 307, nothing(),
                   [](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) {
                       // As with text chat, the ignore list window must exist before its
                       // visibility is read.
                       ASSERT_TRUE(f.FIgnoreList);
                       EXPECT_TRUE(f.FIgnoreList->isVisible());
                   }},
        CommandRow{"HomePage", "", 308, nothing(), opened(KAVIOglobal::HomePage)},
        modalRow<TfrmSounds>("Sounds", "mnuSounds", 310, "TfrmSounds"),
        CommandRow{"EditProfileOffline", "mnuEditProfile", 311,
                   [](MainFormMenus& t, vcl::ScriptedDialogs& d) {
                       // Same as the update row: with no server entered the profile command shows
                       // a note instead of opening.
                       static_cast<MainFormCommandTable&>(t).noServerEntered();
                       answerNote("Please enter a server first.")(t, d);
                   },
                   noteSaid("Please enter a server first.")},
        CommandRow{"WebChat", "btnWebChat", 313, nothing(), opened(KAVIOglobal::WebChatPage)},
        modalRow<TfrmKAVBackup>("Backup", "mnuBackup", 314, "TfrmKAVBackup"),
        CommandRow{"Talk", "btnTalk", 400, nothing(), muted(false)},
        CommandRow{"Mute", "btnMute", 401, nothing(), muted(true)},
        CommandRow{"Panic", "", 911, [](MainFormMenus&, vcl::ScriptedDialogs&) { Settings->PanicType = 3; },
                   [](TfrmKAV2Main& f, const Seen&, vcl::ScriptedDialogs&) {
                       // PanicType 3 was set in arrange; the form records it in PanicMode.
                       EXPECT_EQ(f.PanicMode, 3);
                       // The window stays visible under this type.
                       EXPECT_TRUE(f.isVisible()) << "type 3 only sets the mode";
                   }},
        CommandRow{"UnknownTag", "", 999, answerNote("999" + NotImplemented),
                   noteSaid("999" + NotImplemented)}),
    [](const auto& info) { return std::string(info.param.name); });

// Tag 0 reaches the same unknown-tag note as 999, with "0" leading the text.
TEST_F(MainFormMenus, TagZeroFromASenderThatIsNoCommandGivesTheNote) {
    TfrmKAV2Main& f = form();
    // Scripted before the call because the note is modal.
    dialogs_.answerMessageBox(vcl::mrOk, false, "0" + NotImplemented);
    f.OnMenuCommand(0);
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_THAT(dialogs_.messageBoxes()[0].text, StartsWith("0" + NotImplemented));
}

// ---- the menus as the user sees them ----

TEST_F(MainFormMenus, TheMenusHoldTheirItemsInOrderWithTheirShortcuts) {
    // form() without started() suffices here: only the built menus and buttons are read.
    TfrmKAV2Main& f = form();
    // Renders each action as its text plus a space and shortcut when it has one, and "-" for
    // separators, e.g. "&Do Not Disturb Ctrl+N".
    auto items = [](QMenu* menu) {
        std::vector<std::string> texts;
        for (QAction* a : menu->actions())
            texts.push_back(
                a->isSeparator()
                    ? "-"
                    : a->text().toStdString() +
                          (a->shortcut().isEmpty() ? "" : " " + a->shortcut().toString().toStdString()));
        return texts;
    };
    std::vector<std::string> menus;
    // Top-level menus are read from the menu bar's own actions, in order.
    for (QAction* a : f.menuBar()->actions())
        menus.push_back(a->text().toStdString());
    EXPECT_THAT(menus, ElementsAre("&File", "&View", "&Tools", "&Window", "&Help"));
    EXPECT_THAT(items(f.mnuFile),
                ElementsAre("&Do Not Disturb Ctrl+N", "&Hang Up (Disconnect) Ctrl+H", "-", "E&xit"));
    EXPECT_THAT(items(f.mnuView), ElementsAre("&Directory", "&Message Center", "&Self View", "&Text Chat"));
    EXPECT_THAT(items(f.mnuTools),
                ElementsAre("Show User &Ignore List... Ctrl+I", "-", "&Change Skin... Ctrl+A", "-",
                            "Create/Edit My Extended &Profile... Ctrl+E", "Configure &Sounds...", "-",
                            "Account Backup Utility...", "&Options... Ctrl+O"));
    EXPECT_THAT(items(f.mnuHelp),
                ElementsAre("Help Contents... F1", "Help for this Window...", "&Online Help... (Internet)",
                            "Information on Firewalls and Proxies... (Internet)", "-",
                            "Check For Updates to KAVIO...", "Enter Server Password...", "-", "&About..."));
    // Talk waits hidden until the microphone is muted.
    EXPECT_TRUE(f.btnTalk->isHidden());
    // Mute shows from the start.
    EXPECT_FALSE(f.btnMute->isHidden());
}

// Needs started() because the item's visibility is read as the window shows it.
TEST_F(MainFormMenus, CtrlShiftF11RevealsTheServerPasswordItemForGood) {
    TfrmKAV2Main& f = started();
    EXPECT_FALSE(f.mnuServerPassword->isVisible());
    // Ctrl+F12 is a near miss and must leave the item hidden.
    QTest::keyClick(&f, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_FALSE(f.mnuServerPassword->isVisible()) << "another key";
    QTest::keyClick(&f, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.mnuServerPassword->isVisible());
    // A second Ctrl+Shift+F11 keeps the item shown rather than hiding it.
    QTest::keyClick(&f, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.mnuServerPassword->isVisible()) << "the key does not toggle";
}

// Enter and Leave events are sent directly, so no real mouse or shown window is needed.
TEST_F(MainFormMenus, AToolbarHintShowsOnTheStatusBarWhileTheMouseIsOverTheButton) {
    TfrmKAV2Main& f = form();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(f.btnOptions, &enter);
    EXPECT_EQ(f.sbMain->Text(), "Show Options/Setup Dialog");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.btnOptions, &leave);
    EXPECT_EQ(f.sbMain->Text(), "");
    QApplication::sendEvent(f.btnWebChat, &enter);
    // The Leave goes to the main window, not the button, yet the hint must still clear.
    QApplication::sendEvent(&f, &leave);
    EXPECT_EQ(f.sbMain->Text(), "") << "leaving the window clears it too";
}

// Any cut hint is collected so one failure lists them all.
TEST_F(MainFormMenus, EveryToolbarHintFitsTheStatusTextAtTheDefaultSize) {
    TfrmKAV2Main& f = started();
    // Lets the started window lay out so the text label has its real width.
    QApplication::processEvents();
    QLabel* text = f.sbMain->TextLabel;
    std::vector<std::string> cut;
    for (QToolButton* button : f.tbMain->findChildren<QToolButton*>()) {
        // Buttons without a tooltip put no hint on the status bar and are skipped.
        if (button->toolTip().isEmpty())
            continue;
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        // A hint is cut when its pixel advance exceeds the label's contents width.
        if (text->contentsRect().width() < text->fontMetrics().horizontalAdvance(text->text()))
            cut.push_back(button->toolTip().toStdString());
    }
    // The failure message shows the width and the clock text, since the clock shares the status
    // bar.
    EXPECT_THAT(cut, ::testing::IsEmpty())
        << "status text " << text->contentsRect().width() << " px wide, clock \""
        << f.sbMain->ClockLabel->text().toStdString() << "\"";
}

TEST_F(MainFormMenus, TheLogoOpensTheHomePage) {
    TfrmKAV2Main& f = form();
    f.show();
    // The logo responds to a left click; the window is shown first so the click lands on a visible
    // widget.
    QTest::mouseClick(f.imgPNG, Qt::LeftButton);
    EXPECT_THAT(seen_.opened, ElementsAre(KAVIOglobal::HomePage));
}

// ---- the status bar, the directory and the tray ----

TEST_F(MainFormMenus, DoNotDisturbFlipsFromTheStatusBarTheMenuAndTheDirectory) {
    // The directory is needed here because its own Do Not Disturb item is tested too.
    Settings->ShowDirectory = true;
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(f.FDirectory);
    QAction* dirItem = f.FDirectory->findChild<QAction*>("actDoNotDisturb");
    // Cleared after login so the list below holds only the two toggles' calls.
    dwyco_script::clearLog();

    QTest::mouseClick(f.sbMain->findChild<QLabel*>("DND"), Qt::LeftButton);
    EXPECT_TRUE(f.ConMan->DoNotDisturb);
    EXPECT_TRUE(f.sbMain->ItemState("DND"));
    EXPECT_TRUE(f.mnuDoNotDisturb->isChecked());
    EXPECT_TRUE(dirItem->isChecked());
    // The directory's button tooltip changes to offer turning the mode off.
    EXPECT_EQ(f.FDirectory->findChild<QToolButton*>("btnDoNotDisturb")->toolTip(), "Turn Off Do not Disturb");

    // The directory's own item goes through the main window.
    dirItem->trigger();
    EXPECT_FALSE(f.ConMan->DoNotDisturb);
    EXPECT_FALSE(f.sbMain->ItemState("DND"));
    EXPECT_FALSE(f.mnuDoNotDisturb->isChecked());
    EXPECT_FALSE(dirItem->isChecked());
    std::vector<std::string> flags;
    // Each dwyco_set_dnd call's "on" argument in order: "1" from the status bar click, then "0"
    // from the directory item.
    for (const auto& c : dwyco_script::calls("dwyco_set_dnd"))
        flags.push_back(c.arg("on"));
    EXPECT_THAT(flags, ElementsAre("1", "0"));
}

// Before started() there is no preview, so a camera click must leave the icon's state as it was.
TEST_F(MainFormMenus, TheCameraIconPausesAnOpenSelfViewAndNothingBeforeOne) {
    TfrmKAV2Main& f = form();
    ASSERT_FALSE(f.FPreview);
    // Called directly because the window is not shown yet; true is passed as the clicked state.
    f.sbMainItemClick("CAMERA", true);
    EXPECT_TRUE(f.sbMain->ItemState("CAMERA")) << "no self view yet: nothing changes";

    // started() now creates the preview that the camera icon acts on.
    started();
    QLabel* camera = f.sbMain->findChild<QLabel*>("CAMERA");
    ASSERT_TRUE(f.FPreview);
    // Each click alternates pause and resume, and the icon's state follows: off while paused.
    QTest::mouseClick(camera, Qt::LeftButton);
    EXPECT_TRUE(f.FPreview->Paused());
    EXPECT_FALSE(f.sbMain->ItemState("CAMERA"));
    QTest::mouseClick(camera, Qt::LeftButton);
    EXPECT_FALSE(f.FPreview->Paused());
    EXPECT_TRUE(f.sbMain->ItemState("CAMERA"));
}

TEST_F(MainFormMenus, TheTrayShowsWhileAMessageWaits) {
    TfrmKAV2Main& f = form();
    // The tray icon exists from construction but stays inactive until a message waits.
    ASSERT_TRUE(f.TrayIcon1);
    EXPECT_FALSE(f.TrayIcon1->active());
    // Setting the indicator both activates and animates the icon; clearing undoes both.
    f.SetMessageIndicator(true);
    EXPECT_TRUE(f.TrayIcon1->active());
    EXPECT_TRUE(f.TrayIcon1->animate());
    f.ClearMessageIndicator();
    EXPECT_FALSE(f.TrayIcon1->active());
    EXPECT_FALSE(f.TrayIcon1->animate());
}

// ---- operations ----

TEST_F(MainFormMenus, ArrangeSelfViewPutsAShownSelfViewTopRight) {
    // The preview is moved to (0, 0) first so any move by ArrangeSelfView shows as a changed
    // position.
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(f.FPreview);
    f.FPreview->move(0, 0);
    const QPoint before = f.FPreview->pos();
    // Mode 2 must leave the preview where it was.
    f.ArrangeSelfView(2);
    EXPECT_EQ(f.FPreview->pos(), before) << "only mode 1 arranges";
    f.ArrangeSelfView(1);
    const KWFormUtils::Rect area = KWFormUtils::GetWorkArea();
    // QRect::right() is inclusive (left + width - 1), so + 1 gives the edge compared with the work
    // area's Right.
    EXPECT_EQ(f.FPreview->frameGeometry().right() + 1, area.Right);
    EXPECT_EQ(f.FPreview->frameGeometry().top(), area.Top);
}

// A first show ignores where the window was moved beforehand; a saved position is used by the next
// window built.
TEST_F(MainFormMenus, TheFirstShowPlacesTheWindowTopLeftOrWhereItWasLeft) {
    const KWFormUtils::Rect area = KWFormUtils::GetWorkArea();
    const QPoint left(area.Left + 40, area.Top + 30);
    {
        TfrmKAV2Main& f = form();
        f.move(area.Left + 200, area.Top + 200);
        f.show();
        // The first show placed the window at the work area's top-left, not at the (200, 200)
        // offset set before.
        EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(area.Left, area.Top));
        f.move(left);
        // Saves the (40, 30) offset so the next window can restore it.
        KWFormUtils::SaveFormPosition(&f);
        f.hide();
        f.move(area.Left + 90, area.Top + 90);
        f.show();
        // A second show of the same window keeps the place set just before it.
        EXPECT_EQ(f.pos(), QPoint(area.Left + 90, area.Top + 90)) << "a later show keeps the place";
        // Destroying the window also destroys Settings, so a new settings object is needed before
        // form() builds again.
        form_.reset();
    }
    // The window took the settings object with it.
    Settings = std::make_unique<TKAV2Settings>();
    // With FirstRun off the new window is expected back at the saved offset.
    Settings->FirstRun = false;
    TfrmKAV2Main& again = form();
    again.show();
    EXPECT_EQ(again.pos(), left);
}

// ---- the Window menu ----

TEST_F(MainFormMenus, TheWindowMenuBringsWindowsBackByTheirNames) {
    Settings->ShowDirectory = true;
    TfrmKAV2Main& f = started();
    // Opens an accept-call prompt under id 5; minimizing it lets the test see whether its entry
    // restores it.
    QWidget* prompt = KAVIOWinMan::ShowAcceptCall("Echo", "", 5, "6b6176696f6563686f31");
    ASSERT_TRUE(prompt);
    prompt->showMinimized();
    // The second argument is left out of the list: with the main window passed, the directory,
    // self view and prompt remain.
    f.RebuildWindowMenu(f.mnuWindow, &f);
    std::vector<std::string> names;
    for (QAction* a : f.mnuWindow->actions())
        names.push_back(a->text().toStdString() + " " + a->property("formName").toString().toStdString());
    EXPECT_THAT(names,
                ElementsAre("Directory frmDirectory", "Self View frmPreview", "Accept Call frmAcceptCall"));

    // The prompt's entry restores it by its name, not by the caption the user reads.
    f.mnuWindow->actions()[2]->trigger();
    // The prompt's entry must have cleared the minimized state.
    EXPECT_FALSE(prompt->windowState() & Qt::WindowMinimized);

    // The self view's entry shows it again.
    f.ShowSelfView(false);
    // ShowSelfView(false) hides the preview; the flag is then set by hand, and the rebuilt menu
    // must still list two entries with the self view first.
    f.SelfViewShown = true;
    // Passing the directory leaves it out, so only the self view and the prompt remain.
    f.RebuildWindowMenu(f.mnuWindow, f.FDirectory);
    ASSERT_EQ(f.mnuWindow->actions().size(), 2);
    f.mnuWindow->actions()[0]->trigger();
    EXPECT_TRUE(f.FPreview->isVisible());
    // Removes the prompt by the same id it was opened with.
    KAVIOWinMan::CancelAcceptCall(5);
}

// ---- the close query ----

TEST_F(MainFormMenus, AMessageCenterThatRefusesToCloseKeepsTheProgramRunning) {
    // The hook stands in for a message center whose user refuses to close it.
    TfrmKAV2Main& f = started();
    // Handed to f.FMessageCenter below, so the main form's close query consults it.
    auto* center = new TfrmMessageCenter;
    int asked = 0;
    // The user keeps the message center (its question about unfiled messages answered No).
    TEventHook::Install(center, [&asked](QEvent* e) {
        // Other events pass through to the window untouched.
        if (e->type() != QEvent::Close)
            return false;
        ++asked;
        // Ignoring the Close event keeps the message center open, which must stop the main window
        // closing too.
        e->ignore();
        return true;
    });
    center->show();
    f.FMessageCenter = center;
    // close() returns false when the close is refused.
    const bool closed = f.close();
    // The message center was asked exactly once.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(f.IsClosing());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.FMessageCenter);
}

// With no message center open nothing refuses, so Exit closes and hides the window.
TEST_F(MainFormMenus, WithoutAMessageCenterExitEndsTheProgram) {
    TfrmKAV2Main& f = started();
    f.mnuExit->trigger();
    EXPECT_TRUE(f.IsClosing());
    EXPECT_FALSE(f.isVisible());
}

} // namespace
