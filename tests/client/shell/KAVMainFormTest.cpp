/*
 * Tests the main window on the default scripted world. One test checks that building it sets the
 * window and application titles and makes it the application's main form, and that destroying it
 * frees the global Settings, which writes kavio.ini. Another checks that closing after a restore
 * leaves none of the client's files on disk. A third checks that a later start of the program
 * brings back a minimised window. SetUp first points the runtime folder at a temporary one, then
 * resets the script world and installs the skins. Only after that does it create Settings, with
 * flags that keep a shown window to itself.
 */
#include "KAVMainForm.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOShareFiles.h"
#include "KAVInstanceManager.h"
#include "KWFiles.h"
#include "QtTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "VclApplication.h"
#include "dwyco_script.h"
#include "kavioIgnoreList.h"
#include "kavioInbox.h"
#include "kavioPalMan.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

using kavio::test::TempDir;
using kavio::test::TempHome;
using namespace std::chrono_literals;

namespace {

// One QApplication serves every test in the binary. The pointer is kept only so that the
// registration runs during static initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

class KAVMainFormTest : public ::testing::Test {
protected:
    // Each test gets its own runtime folder, so what one test leaves there cannot reach the next
    // one.
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        // The reset comes before loading the world, so each test starts from the same engine state
        // and an empty call log.
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        // The shipped skins only: these tests watch kavio.ini being written.
        std::filesystem::create_directories(KWFiles::AppFolder() + "Skins");
        KAVIOShareFiles::InstallMissing(KAVIOShareFiles::ShareFolder() + "Skins",
                                        KWFiles::AppFolder() + "Skins");
        // Settings is the global that the window frees on destruction. The first test relies on
        // that, so it has to exist before any form is built.
        Settings = std::make_unique<TKAV2Settings>();
        // Shown, the window starts the client: keep that to the main window alone.
        Settings->FirstRun = false;
        Settings->ShowDirectory = false;
        Settings->NoVideo = true;
    }
    void TearDown() override {
        // If a test ended without destroying a form, Settings is still set here. Resetting it
        // keeps the next test from starting with stale values.
        Settings.reset();
        dwyco_script::reset();
    }

    // Members are built before SetUp runs, so both temporary folders already exist when SetUp
    // installs the skins. The files these tests look for sit under home_.app().
    TempHome home_;
    TempDir runtime_;
};

TEST_F(KAVMainFormTest, TakesTheFullTitleAndFreesTheSettingsWhenDestroyed) {
    const std::string ini = Settings->IniFile;
    {
        TfrmKAV2Main form;
        EXPECT_EQ(form.objectName(), "frmKAV2Main");
        EXPECT_EQ(form.windowTitle(), "KAVIO 7.6");
        EXPECT_EQ(vcl::Application::instance().title(), "KAVIO 7.6");
        EXPECT_EQ(vcl::Application::instance().mainForm(), &form);
        // The ini does not exist while the form lives. This shows it is written by freeing
        // Settings, not by building the window.
        EXPECT_FALSE(std::filesystem::exists(ini));
    }
    EXPECT_FALSE(Settings);
    EXPECT_TRUE(std::filesystem::exists(ini)) << "the settings write kavio.ini when freed";
    EXPECT_EQ(vcl::Application::instance().mainForm(), nullptr);
}

TEST_F(KAVMainFormTest, AfterARestoreTheClientClosesWithoutWritingItsFiles) {
    const std::string ini = Settings->IniFile;
    vcl::ScriptedDialogs dialogs;
    // The one expected box is answered OK. The check of unanswered() at the end proves that the
    // close actually showed it.
    dialogs.answerMessageBox(vcl::mrOk, false, "restored");
    {
        TfrmKAV2Main form;
        form.show();
        QApplication::processEvents();
        // The started client holds the pal list, the ignore list and the message index.
        ASSERT_TRUE(form.ConMan && PalMan && IgnoreList);
        // This puts one entry in the message index. Any save of the index would then leave
        // kavio.tdb behind, so its absence means nothing was written.
        TkavioMessageItem item;
        item.ID = "restored-over";
        form.ConMan->Inbox->Messages.AddOrUpdate(item);
        form.CloseAfterRestore();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_TRUE(dialogs.unanswered().empty());
    EXPECT_FALSE(std::filesystem::exists(home_.app().file("kavio.tdb")));
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_FALSE(std::filesystem::exists(home_.app().file("palnames.dat")));
    EXPECT_FALSE(std::filesystem::exists(home_.app().file("ignore.dat")));
}

TEST_F(KAVMainFormTest, ALaterStartBringsTheWindowBack) {
    // This process claims the first instance and starts serving. Building the form then sets the
    // guard's OnInstance hook.
    KAVInstanceManager::Claim claim = KAVInstanceManager::Start(home_.app().folder(), "");
    ASSERT_EQ(claim.Result, KAVInstanceManager::Outcome::FirstInstance) << claim.Error;
    ASSERT_TRUE(claim.Guard->Serve());
    {
        TfrmKAV2Main form;
        EXPECT_TRUE(claim.Guard->OnInstance);
        form.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(form.isMinimized());

        const std::string folder = home_.app().folder();
        auto later =
            std::async(std::launch::async, [&] { return KAVInstanceManager::Start(folder, "x").Result; });
        // The later start runs on another thread while this thread keeps its event loop turning in
        // 5 ms slices. The first instance is served from this loop, so the handover can complete
        // while the test waits.
        while (later.wait_for(5ms) != std::future_status::ready)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(later.get(), KAVInstanceManager::Outcome::HandedOver);
        QApplication::processEvents();
        EXPECT_FALSE(form.isMinimized());
        EXPECT_TRUE(form.isVisible());
    }
    // Once the form is gone, its hook on the guard is cleared again.
    EXPECT_FALSE(claim.Guard->OnInstance) << "the window unhooks itself when it goes";
}

} // namespace
