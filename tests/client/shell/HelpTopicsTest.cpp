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
#include "KAVIOStartup.h"
#include "MainFormFixture.h"
#include "OptionsForm.h"
#include "PrivChatForm.h"
#include "ProfileSetForm.h"
#include "PublicChatForm.h"
#include "SkinChooserForm.h"
#include "SoundsForm.h"
#include "WindowHelpService.h"
#include "emailForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace mainform_test;

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class HelpTopics : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        previous_ = vcl::setHelp(&service_);
    }
    void TearDown() override {
        vcl::setHelp(previous_);
        MainFormFixture::TearDown();
    }

    vcl::WindowHelpService service_{KAVIOStartup::HelpFolder(), KAVIOStartup::HelpWindowHooks()};
    vcl::HelpService* previous_ = nullptr;
};

// How a person asks for the topic: a window and the name of its control, or a key.
struct HelpCommand {
    const char* topic;
    std::function<void(TfrmKAV2Main&)> ask;
};

template <typename Window>
std::function<void(TfrmKAV2Main&)> helpButtonOf(const char* button = "btnHelp") {
    return [button](TfrmKAV2Main&) {
        Window window;
        auto* control = window.template findChild<QAbstractButton*>(button);
        ASSERT_NE(control, nullptr) << button;
        control->click();
    };
}

std::function<void(TfrmKAV2Main&)> mainMenuItem(const char* item) {
    return [item](TfrmKAV2Main& main) {
        auto* action = main.findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    };
}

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
    vcl::HelpWindow* first = nullptr;
    for (const HelpCommand& command : commands) {
        SCOPED_TRACE(command.topic);
        command.ask(main);
        vcl::HelpWindow* window = service_.window();
        ASSERT_NE(window, nullptr);
        first = first ? first : window;
        EXPECT_EQ(window, first);
        EXPECT_TRUE(window->isVisible());
        auto* page = window->findChild<vcl::HelpBrowser*>("txtPage");
        EXPECT_EQ(page->source().fileName().toStdString(), std::string(command.topic) + ".html");
        EXPECT_FALSE(page->documentTitle().isEmpty());
        EXPECT_FALSE(window->findChild<QLabel*>("lblNotice")->isVisibleTo(window));
    }
    // Its place is kept like every window's.
    ASSERT_NE(first, nullptr);
    first->close();
    EXPECT_TRUE(FormPlacement::ReadSavedRect(first->objectName().toStdString()).has_value());
}

} // namespace
