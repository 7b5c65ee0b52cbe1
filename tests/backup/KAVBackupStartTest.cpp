#include "ClientFolderRegistry.h"
#include "CutOffRestore.h"
#include "KAVBackupForm.h"
#include "KAVBackupProgram.h"
#include "ScriptedDialogs.h"

#include "RegistryKey.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace kavio::test;

namespace {

int argc = 1;
char name[] = "KAVBackupStartTest";
char* argv[] = {name, nullptr};

} // namespace

// One application object per process: this program starts once, after a restore into the
// registered client folder was cut off among its moves.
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
    ASSERT_TRUE(
        registry::RegistryKey::create(registry::Root::LocalMachine, ClientFolderRegistry::UninstallKeys[0])
            ->writeString("UninstallString", Client.path().string() + "/unwise.exe"));

    QApplication App(argc, argv);
    vcl::ScriptedDialogs Dialogs;
    FolderTree Shown;
    QTimer::singleShot(0, [&] {
        Shown = ReadTree(Client.path());
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (auto* Form = qobject_cast<TfrmKAVBackup*>(Window); Form && Form->isVisible())
                Form->btnClose->click();
    });
    EXPECT_EQ(KAVBackupProgram::Run(App), 0);
    EXPECT_EQ(Shown, Overlay(Old, Archived));
}
