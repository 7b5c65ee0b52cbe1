#include "AccountLock.h"
#include "ClientFolderRegistry.h"
#include "CutOffRestore.h"
#include "KAVBackupForm.h"
#include "KAVBackupProgram.h"
#include "ScriptedDialogs.h"

#include "QtTestEnvironment.h"
#include "RegistryKey.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace kavio::test;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

QApplication& App() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Closes the backup window once the program's loop runs, unless Context is gone by then.
void CloseTheWindowWhenShown(QObject* Context) {
    QTimer::singleShot(0, Context, [] {
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (auto* Form = qobject_cast<TfrmKAVBackup*>(Window); Form && Form->isVisible())
                Form->btnClose->click();
    });
}

void RegisterClientFolder(const TempDir& Client) {
    ASSERT_TRUE(
        registry::RegistryKey::create(registry::Root::LocalMachine, ClientFolderRegistry::UninstallKeys[0])
            ->writeString("UninstallString", Client.path().string() + "/unwise.exe"));
}

} // namespace

// The program starts after a restore into the registered client folder was cut off among its
// moves: first while another backup or restore holds the account, which leaves the cut-off one
// to that holder, then alone.
TEST(KAVBackupStart, ARestoreCutOffInTheClientFolderIsFinishedBeforeTheWindowShows) {
    TempHome Home;
    TempDir Client, Archives;
    const FolderTree Old = {{"kavio.ini", "old settings"}, {"pals", "old pals"}, {"readme.txt", "kept"}};
    const FolderTree Archived = {{"kavio.ini", "new settings"}, {"pals", "new pals"}, {"a.dif", "new a"}};
    WriteTree(Client.path(), Old);
    BackUpTree(Archived, Archives.file("backup.kvb"));
    // Three files unpacked, the two journals, the first file moved aside and in.
    ASSERT_TRUE(EndedAtChange(RestoreWork(Client.folder(), Archives.file("backup.kvb")), 7));
    ASSERT_NE(ReadTree(Client.path()), Overlay(Old, Archived));
    RegisterClientFolder(Client);

    vcl::ScriptedDialogs Dialogs;
    auto ShownTree = [&] {
        FolderTree Shown;
        QTimer::singleShot(0, [&] { Shown = ReadTree(Client.path()); });
        CloseTheWindowWhenShown(&App());
        EXPECT_EQ(KAVBackupProgram::Run(App()), 0);
        return Shown;
    };
    {
        const FolderTree CutOff = ReadTree(Client.path());
        const AccountLock Held = AccountLock::Take(Client.folder());
        ASSERT_TRUE(Held.Held());
        EXPECT_EQ(ShownTree(), CutOff);
    }
    EXPECT_EQ(ShownTree(), Overlay(Old, Archived));
}

// One that cannot be finished leaves the account mixed: the program says so, names the folder
// and what to do, and ends without its window.
TEST(KAVBackupStart, ARestoreThatCannotBeFinishedIsReportedAndTheProgramEnds) {
    TempHome Home;
    TempDir Client;
    const FolderTree Account = {{"kavio.ini", "settings"}};
    WriteTree(Client.path(), Account);
    LeaveUnfinishableRestore(Client.path());
    const FolderTree Left = ReadTree(Client.path());
    RegisterClientFolder(Client);

    vcl::ScriptedDialogs Dialogs;
    Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& Box) {
        // Shown with the account let go: a start meanwhile is not told a backup runs.
        return Box.caption == RestoreCommit::NotFinishedCaption && Box.icon == vcl::MsgIcon::Error &&
               Box.text.find(Client.folder()) != std::string::npos &&
               Box.text.find("Free some space") != std::string::npos &&
               AccountLock::Take(Client.folder()).Held();
    });
    QObject Context;
    bool LoopRan = false;
    QTimer::singleShot(0, &Context, [&] { LoopRan = true; });
    CloseTheWindowWhenShown(&Context);
    EXPECT_NE(KAVBackupProgram::Run(App()), 0);
    EXPECT_THAT(Dialogs.unanswered(), ::testing::IsEmpty());
    EXPECT_EQ(Dialogs.pending(), 0u);
    EXPECT_FALSE(LoopRan) << "the window was shown";
    EXPECT_EQ(ReadTree(Client.path()), Left);
}
