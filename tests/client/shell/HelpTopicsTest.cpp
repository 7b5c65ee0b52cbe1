// Every help command of the client, through the control a person uses, shows its page of the
// shipped help in the one help window.
#include "AcceptCallForm.h"
#include "AcceptZapForm.h"
#include "AutoUpdateForm.h"
#include "CallingStatusForm.h"
#include "ComposeMessageForm.h"
#include "CreateRoomForm.h"
#include "DirFilteringForm.h"
#include "DirectConnectForm.h"
#include "DirectoryForm.h"
#include "FirstRunForm.h"
#include "FormPlacement.h"
#include "HelpBrowser.h"
#include "IgnoreListForm.h"
#include "KAVBackupForm.h"
#include "KAVIOStartup.h"
#include "KAVIOWinMan.h"
#include "MainFormFixture.h"
#include "MessageCenterForm.h"
#include "OptionsForm.h"
#include "PrivChatForm.h"
#include "ProfileSetForm.h"
#include "PublicChatForm.h"
#include "ShareFolder.h"
#include "SkinChooserForm.h"
#include "SoundsForm.h"
#include "WhenModal.h"
#include "WindowHelpService.h"
#include "emailForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace mainform_test;

// Registered at static initialisation, so QtEnvironment is set up once for the whole test binary;
// gtest owns it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Swaps in a WindowHelpService on the shipped help for each test, so every help request lands in a
// window that service_.window() exposes.
class HelpTopics : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        // Installed after the base SetUp. setHelp returns the service it replaces, which TearDown
        // puts back.
        previous_ = vcl::setHelp(&service_);
    }
    void TearDown() override {
        // Put back before the base TearDown, reversing the order of SetUp.
        vcl::setHelp(previous_);
        MainFormFixture::TearDown();
    }

    // A member, so it is built before SetUp and outlives TearDown's swap back.
    vcl::WindowHelpService service_{ShareFolder::HelpFolder(), KAVIOStartup::HelpWindowHooks()};
    vcl::HelpService* previous_ = nullptr;
};

// How a person asks for the topic: a window and the name of its control, or a key.
struct HelpCommand {
    // The page name without .html; the tests compare the shown file's name against it plus
    // ".html".
    const char* topic;
    std::function<void(TfrmKAV2Main&)> ask;
};

// Builds the dialog on the stack, clicks its help button found by object name, and destroys the
// dialog on return, so the help window must outlive the window that asked for it.
template <typename Window>
std::function<void(TfrmKAV2Main&)> helpButtonOf(const char* button = "btnHelp") {
    return [button](TfrmKAV2Main&) {
        Window window;
        auto* control = window.template findChild<QAbstractButton*>(button);
        ASSERT_NE(control, nullptr) << button;
        control->click();
    };
}

// Triggers a QAction of the main window found by object name, as choosing the menu item would.
std::function<void(TfrmKAV2Main&)> mainMenuItem(const char* item) {
    return [item](TfrmKAV2Main& main) {
        auto* action = main.findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    };
}

// Opens the directory, then takes the first TfrmDirectory among the top-level widgets; the ternary
// keeps that first match.
std::function<void(TfrmKAV2Main&)> directoryMenuItem(const char* item) {
    return [item](TfrmKAV2Main& main) {
        main.ShowDirectory(true);
        TfrmDirectory* directory = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            directory = directory ? directory : qobject_cast<TfrmDirectory*>(w);
        ASSERT_NE(directory, nullptr);
        auto* action = directory->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    };
}

// The main window is made active first, so the F1 reaches it as a key typed in the active window.
void pressF1(TfrmKAV2Main& main) {
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    QTest::keyClick(&main, Qt::Key_F1);
}

TEST_F(HelpTopics, EveryHelpCommandShowsItsPageInTheOneHelpWindow) {
    TfrmKAV2Main& main = started();
    const HelpCommand commands[] = {
        {"HCI_INTRO", pressF1},
        {"HCI_MAIN", mainMenuItem("mnuHelpWindow")},
        {"HCI_INTRO", directoryMenuItem("actHelpContents")},
        {"HCI_DIRECTORY", directoryMenuItem("actHelpDirectory")},
        {"HCI_HOWTOQM", directoryMenuItem("actHelpQuickMessages")},
        {"HCI_HOWTOPRIVATECALL", directoryMenuItem("actHelpCalls")},
        {"HCI_MESSAGECOMPOSER", helpButtonOf<TfrmComposeMessage>()},
        {"HCI_ACCEPTCALL", helpButtonOf<TfrmAcceptCall>()},
        {"HCI_ACCEPTZAP", helpButtonOf<TfrmAcceptZap>()},
        {"HCI_CALLINGSTATUS", helpButtonOf<TfrmCallingStatus>()},
        {"HCI_PRIVATECHAT", helpButtonOf<TfrmPrivChat>()},
        {"HCI_PUBLICCHAT", helpButtonOf<TfrmPublicChat>("btnHelpPrivate")},
        {"HCI_DIRECTCONNECT", helpButtonOf<TfrmDirectConnect>()},
        {"HCI_CREATEROOM", helpButtonOf<TfrmCreateRoom>()},
        {"HCI_DIRECTORYFILTERING", helpButtonOf<TfrmDirFiltering>()},
        {"HCI_OPTIONS", helpButtonOf<TfrmOptions>()},
        {"HCI_FIRSTRUN", helpButtonOf<TfrmFirstRun>()},
        {"HCI_EDITPROFILE", helpButtonOf<TfrmProfileSet>()},
        {"HCI_SOUNDS", helpButtonOf<TfrmSounds>()},
        {"HCI_CHANGESKIN", helpButtonOf<TfrmSkinChooser>()},
        {"HCI_IGNORELIST", helpButtonOf<TfrmIgnoreList>()},
        {"HCI_AUTOUPDATE", helpButtonOf<TfrmAutoUpdate>()},
        {"HCI_EMAIL", helpButtonOf<TfrmEmail>()},
    };
    // The help window seen after the first command. Every later command must show that same
    // window, not a new one.
    vcl::HelpWindow* first = nullptr;
    for (const HelpCommand& command : commands) {
        SCOPED_TRACE(command.topic);
        command.ask(main);
        vcl::HelpWindow* window = service_.window();
        ASSERT_NE(window, nullptr);
        first = first ? first : window;
        EXPECT_EQ(window, first);
        EXPECT_TRUE(window->isVisible());
        // The browser's source file name must be the topic's page, and a non-empty title shows the
        // page actually loaded.
        auto* page = window->findChild<vcl::HelpBrowser*>("txtPage");
        EXPECT_EQ(page->source().fileName().toStdString(), std::string(command.topic) + ".html");
        EXPECT_FALSE(page->documentTitle().isEmpty());
        // The notice label stays hidden for every topic; isVisibleTo judges it relative to the
        // help window itself.
        EXPECT_FALSE(window->findChild<QLabel*>("lblNotice")->isVisibleTo(window));
    }
    // Its place is kept like every window's.
    ASSERT_NE(first, nullptr);
    first->close();
    // Closing saves the window's rectangle under its object name, where ReadSavedRect finds it.
    EXPECT_TRUE(FormPlacement::ReadSavedRect(first->objectName().toStdString()).has_value());
}

// A window the started client opens, as a person would reach it.
using OpenWindow = std::function<QWidget*(TfrmKAV2Main&)>;

// The first visible top-level widget of type Window, or nullptr if none is shown.
template <typename Window>
Window* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// The uid passed with the name Echo to each window opened below; the calling status is found again
// by it.
const std::string EchoUid = "6b6176696f6563686f31";

// F1 goes to the control that has the focus in the active window, as a key from the keyboard.
void pressF1In(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key_F1);
}

TEST_F(HelpTopics, F1InEachWindowShowsThePageOfThatWindow) {
    TfrmKAV2Main& main = started();
    const std::pair<const char*, OpenWindow> windows[] = {
        {"HCI_DIRECTORY",
         [](TfrmKAV2Main& m) -> QWidget* {
             m.ShowDirectory(true);
             return shownWindow<TfrmDirectory>();
         }},
        // The message center has no page of its own: the quick messages' page tells how to read them.
        {"HCI_HOWTOQM",
         [](TfrmKAV2Main& m) -> QWidget* {
             m.ShowMessageCenter(false);
             return shownWindow<TfrmMessageCenter>();
         }},
        {"HCI_PRIVATECHAT",
         [](TfrmKAV2Main&) -> QWidget* { return KAVIOWinMan::ShowPrivateChat(3, 4, "Echo"); }},
        {"HCI_PUBLICCHAT",
         [](TfrmKAV2Main& m) -> QWidget* {
             m.ShowPublicChat();
             return shownWindow<TfrmPublicChat>();
         }},
        {"HCI_MESSAGECOMPOSER",
         [](TfrmKAV2Main&) -> QWidget* {
             return KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
         }},
        {"HCI_ACCEPTCALL",
         [](TfrmKAV2Main&) -> QWidget* { return KAVIOWinMan::ShowAcceptCall("Echo", "", 7, EchoUid); }},
        {"HCI_ACCEPTZAP",
         [](TfrmKAV2Main&) -> QWidget* { return KAVIOWinMan::ShowAcceptZap(5, "Echo", 1000, EchoUid); }},
        {"HCI_CALLINGSTATUS",
         [](TfrmKAV2Main&) -> QWidget* {
             // The result of CallUser is not used; the calling status window is looked up by the
             // same uid instead.
             KAVIOWinMan::CallUser("Echo", "", EchoUid, "127.0.0.1:6781", "");
             return KAVIOWinMan::FindCallingStatusByUid(EchoUid);
         }},
        {"HCI_DIRECTCONNECT",
         [](TfrmKAV2Main&) -> QWidget* {
             DirectConnectForm::ShowDirectConnect();
             return DirectConnectForm::DirectConnect();
         }},
    };
    for (const auto& [topic, open] : windows) {
        SCOPED_TRACE(topic);
        QWidget* window = open(main);
        ASSERT_NE(window, nullptr);
        window->show();
        // A help window left from the previous entry is closed, so the visibility check below
        // proves that this F1 showed it again.
        if (vcl::HelpWindow* help = service_.window())
            help->close();
        pressF1In(window);
        vcl::HelpWindow* help = service_.window();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->findChild<vcl::HelpBrowser*>("txtPage")->source().fileName().toStdString(),
                  std::string(topic) + ".html");
    }
}

// A window that runs modal: how it is opened from the started client, and how it is ended
// without a person's answers once the look at it is done.
using LookAtDialog = std::function<void(QDialog&)>;
// name labels the test instance and its printed parameter.
struct ModalWindow {
    const char* name;
    const char* topic;
    // run gets a way to start the client rather than a started main window, so a dialog shown
    // during start-up can be caught.
    std::function<void(const std::function<TfrmKAV2Main&()>& start, LookAtDialog look)> run;
    // How a person asks the dialog for its help.
    std::function<void(QDialog&)> askHelp = [](QDialog& dialog) {
        auto* button = dialog.findChild<QAbstractButton*>("btnHelp");
        ASSERT_NE(button, nullptr);
        button->click();
    };
};

void PrintTo(const ModalWindow& w, std::ostream* os) {
    *os << w.name;
}

// What the help window took while the dialog ran.
struct HelpSeen {
    bool opened = false;
    std::string page;
    bool active = false;
    QString typed;
    int results = 0;
    // True when the dialog is still the active modal widget after the help window was used.
    bool dialogStillModal = false;
};

class HelpFromModal : public HelpTopics, public ::testing::WithParamInterface<ModalWindow> {};

TEST_P(HelpFromModal, TheHelpWindowTakesTheKeyboardWhileTheDialogRuns) {
    // No help window may exist before the run, so the one seen inside it was opened from the
    // dialog.
    ASSERT_EQ(service_.window(), nullptr);
    HelpSeen seen;
    bool answered = false;
    // The look only records; the run ends the dialog after it whatever was seen, so its loop ends.
    const auto start = [this]() -> TfrmKAV2Main& { return started(); };
    GetParam().run(start, [&](QDialog& dialog) {
        // Set once the dialog's loop runs the look; it stays false if the dialog never opens
        // modally.
        answered = true;
        GetParam().askHelp(dialog);
        vcl::HelpWindow* window = service_.window();
        seen.opened = window && window->isVisible();
        if (seen.opened) {
            seen.page = window->findChild<vcl::HelpBrowser*>("txtPage")->source().fileName().toStdString();
            // Activation goes through the window system, so the test waits for it instead of
            // checking at once.
            seen.active = runUntil([window] { return QApplication::activeWindow() == window; });
            auto* search = window->findChild<QLineEdit*>("edSearch");
            search->setFocus();
            // Keys go to the help window's native window, so they reach the search field only if
            // that window takes the keyboard while the dialog is modal.
            for (const Qt::Key key : {Qt::Key_H, Qt::Key_E, Qt::Key_L, Qt::Key_P})
                QTest::keyClick(window->windowHandle(), key);
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
            seen.typed = search->text();
            seen.results = window->findChild<QListWidget*>("lstResults")->count();
        }
        // Read after the help window was used, showing that help neither ended nor replaced the
        // dialog's modality.
        seen.dialogStillModal = QApplication::activeModalWidget() == &dialog;
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.page, std::string(GetParam().topic) + ".html");
    EXPECT_TRUE(seen.active);
    EXPECT_EQ(seen.typed, "help");
    EXPECT_GT(seen.results, 0) << "Return in the search field runs the search";
    EXPECT_TRUE(seen.dialogStillModal);
}

// The settings and the hook come before start, since the wizard opens while the client starts;
// cancelling ends its loop.
void runFirstRunWizard(const std::function<TfrmKAV2Main&()>& start, LookAtDialog look) {
    Settings->FirstRun = true;
    Settings->ShowDirectory = false;
    kavio::test::whenModal<TfrmFirstRun>([look](TfrmFirstRun& wizard) {
        look(wizard);
        wizard.done(vcl::mrCancel);
    });
    start();
}

// The client starts first. The hook is registered before ShowOptions because that call runs the
// dialog modally and returns only after Cancel closes it.
void runOptions(const std::function<TfrmKAV2Main&()>& start, LookAtDialog look) {
    TfrmKAV2Main& main = start();
    kavio::test::whenModal<TfrmOptions>([look](TfrmOptions& options) {
        look(options);
        options.btnCancel->click();
    });
    main.ShowOptions();
}

// As for the options, but the backup window is reached through its menu action and ended with its
// Close button.
void runBackup(const std::function<TfrmKAV2Main&()>& start, LookAtDialog look) {
    TfrmKAV2Main& main = start();
    kavio::test::whenModal<TfrmKAVBackup>([look](TfrmKAVBackup& backup) {
        look(backup);
        backup.btnClose->click();
    });
    main.findChild<QAction*>("mnuBackup")->trigger();
}

// A click on the link's first letter.
void clickOnlineHelp(QDialog& dialog) {
    auto* link = dialog.findChild<QLabel*>("urlOnlineHelp");
    ASSERT_NE(link, nullptr);
    // 3 pixels in from the contents' left edge, at half the label's height.
    QTest::mouseClick(link, Qt::LeftButton, {},
                      link->contentsRect().topLeft() + QPoint(3, link->height() / 2));
}

// Instances are named after each dialog's name. The backup dialog asks for help through its
// online-help link instead of a help button.
INSTANTIATE_TEST_SUITE_P(Dialogs, HelpFromModal,
                         ::testing::Values(ModalWindow{"firstRunWizard", "HCI_FIRSTRUN", runFirstRunWizard},
                                           ModalWindow{"options", "HCI_OPTIONS", runOptions},
                                           ModalWindow{"backup", "HCI_BACKUP", runBackup, clickOnlineHelp}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
