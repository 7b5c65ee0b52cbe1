/*
 * Runs the backup program once in a real QApplication, with a temporary home and a client folder
 * registered only under the third uninstall key. A zero-delay timer inspects the shown window and
 * clicks Close, which ends Run. The test then checks the shown folder, window caption, application
 * title, that the window was not opened from the client, and that no visible backup window
 * remains.
 */
#include "KAVBackupProgram.h"
#include "ClientFolderRegistry.h"
#include "KAVBackupForm.h"
#include "ScriptedDialogs.h"
#include "VclApplication.h"

#include "RegistryKey.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using kavio::test::TempDir;
using kavio::test::TempHome;
using kavio::test::writeFile;

namespace {

// Kept at namespace scope because QApplication holds references to argc and argv for as long as it
// lives.
int argc = 1;
char name[] = "KAVBackupProgramTest";
char* argv[] = {name, nullptr};

// Returns the first visible top-level backup form, or null once it has been closed or hidden.
TfrmKAVBackup* MainForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* Form = qobject_cast<TfrmKAVBackup*>(w); Form && Form->isVisible())
            return Form;
    return nullptr;
}

} // namespace

// One application object per process; the program runs once in it.
TEST(KAVBackupProgram, ShowsTheRegisteredFolderAndEndsWhenItsWindowCloses) {
    TempHome Home;
    TempDir Client;
    writeFile(Client.file("kavio.ini"), "[General]\r\n");
    // Only the oldest key is there.
    ASSERT_TRUE(
        registry::RegistryKey::create(registry::Root::LocalMachine, ClientFolderRegistry::UninstallKeys[2])
            ->writeString("UninstallString", Client.path().string() + "/UnWise.exe"));
    QApplication App(argc, argv);
    vcl::ScriptedDialogs Dialogs;

    std::string Shown, Caption;
    // Starts true, so the final EXPECT_FALSE passes only if the timer ran and read false from the
    // form.
    bool FromClient = true;
    // A zero-delay shot runs once Run's event loop turns, by which time the form is shown.
    // Clicking Close is what lets Run return.
    QTimer::singleShot(0, [&] {
        TfrmKAVBackup* Form = MainForm();
        ASSERT_NE(Form, nullptr);
        Shown = Form->editFolder->text().toStdString();
        Caption = Form->windowTitle().toStdString();
        FromClient = Form->OpenedFromClient();
        Form->btnClose->click();
    });
    EXPECT_EQ(KAVBackupProgram::Run(App), 0);
    // The folder shown is the directory of the uninstaller path written under the registry key,
    // here the client folder.
    EXPECT_EQ(Shown, Client.folder());
    EXPECT_EQ(Caption, "KAVIO Account Backup Utility - Version 1.0");
    EXPECT_EQ(vcl::Application::instance().title().toStdString(), "KAVIO Account Backup Utility");
    EXPECT_FALSE(FromClient);
    EXPECT_EQ(MainForm(), nullptr);
}
