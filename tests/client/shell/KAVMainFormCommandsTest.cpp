// The main window's skin, sounds and panic key.
#include "MainFormFixture.h"

#include "AdminMsgForm.h"
#include "KAV2StatusBar.h"
#include "KWFiles.h"
#include "KWIni.h"
#include "RecordingSoundPlayer.h"
#include "SkinData.h"

#include <QKeyEvent>

#include <gmock/gmock.h>

#include <filesystem>

using namespace mainform_test;
using kavio::test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

// Tests the main window's skin switching, the rules for playing sounds, and the panic key. The
// fixture turns off video and the directory so the form opens on its own. TearDown clears the
// application stylesheet, so a skin applied in one test does not carry into the next. Skins change
// through ChangeSkin: a loaded skin sets the look, is stored in the settings and signals
// listeners, while a missing or broken file leaves all of that unchanged. The panic key cases are
// a parameter table run against a shown form.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class MainFormCommands : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        Settings->NoVideo = true;
        Settings->ShowDirectory = false;
    }
    void TearDown() override {
        MainFormFixture::TearDown();
        // Cleared after the fixture's teardown, because ChangeSkin sets the stylesheet on the
        // whole application.
        qApp->setStyleSheet(QString());
    }
    static std::string skinFile(const std::string& folder) {
        // A skin's ini path in the application folder, in the same form that Settings->SkinFile
        // and FileName report.
        return KWFiles::AppFolder() + "Skins/" + folder + "/skin.ini";
    }
};

TEST_F(MainFormCommands, SkinsSwitchTheApplicationsLookAndTellListeners) {
    TfrmKAV2Main& f = form();
    // Created, the window takes the settings' skin: the shipped default.
    EXPECT_EQ(f.spSkinData->FileName().toStdString(), skinFile("Default"));
    EXPECT_EQ(qApp->styleSheet(), f.spSkinData->StyleSheet());
    int told = 0;
    QObject::connect(f.spSkinData, &skin::SkinData::changed, [&told] { ++told; });

    f.ChangeSkin(skinFile("Slate"));
    EXPECT_EQ(told, 1);
    EXPECT_THAT(qApp->styleSheet().toStdString(), HasSubstr("Skins/Slate/button.png"));
    EXPECT_EQ(Settings->SkinFile, skinFile("Slate"));
    // The dialog skin is taken from the same skin's folder.
    EXPECT_EQ(f.spDialogSkinData->FileName().toStdString(), KWFiles::AppFolder() + "Skins/Slate/dialog.in1");
    EXPECT_EQ(f.width(), 482);
    EXPECT_FALSE(f.sbMain->isHidden());

    f.ChangeSkin(skinFile("Default"));
    EXPECT_EQ(told, 2);
    EXPECT_THAT(qApp->styleSheet().toStdString(), HasSubstr("Skins/Default/button.png"));

    // A skin without a dialog skin leaves the skinned message window unskinned.
    fs::remove(KWFiles::AppFolder() + "Skins/Slate/dialog.in1");
    f.ChangeSkin(skinFile("Slate"));
    EXPECT_TRUE(f.spDialogSkinData->IsEmpty());
}

TEST_F(MainFormCommands, AMissingSkinFileIsReportedAndChangesNothing) {
    TfrmKAV2Main& f = form();
    const QString look = qApp->styleSheet();
    const std::string gone = KWFiles::AppFolder() + "Skins/Gone/skin.ini";
    // Answers the "File Not Found" box ahead of time, so the warning does not wait for a user.
    dialogs_.answerMessageBox(vcl::mrOk, false, "File Not Found");
    f.ChangeSkin(gone);
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.messageBoxes()[0].text, "The following Skin File could not be found:\n\n" + gone);
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Warning);
    EXPECT_EQ(qApp->styleSheet(), look);
    EXPECT_EQ(Settings->SkinFile, skinFile("Default"));
    EXPECT_FALSE(f.sbMain->isHidden());
}

TEST_F(MainFormCommands, ASkinThatFailsToLoadKeepsTheLookAndStillShowsTheStatusBar) {
    TfrmKAV2Main& f = form();
    const QString look = qApp->styleSheet();
    const std::string broken = KWFiles::AppFolder() + "Skins/Broken/skin.ini";
    fs::create_directories(fs::path(broken).parent_path());
    // A skin.ini with only a version section, which ChangeSkin cannot load as a skin.
    writeFile(broken, "[Version]\r\nver=1\r\n");
    f.ChangeSkin(broken);
    EXPECT_FALSE(f.sbMain->isHidden());
    EXPECT_EQ(qApp->styleSheet(), look);
    EXPECT_EQ(Settings->SkinFile, skinFile("Default")) << "only a loaded skin is kept";
    EXPECT_EQ(f.spSkinData->FileName().toStdString(), skinFile("Default"));
}

TEST_F(MainFormCommands, SoundsPlayOnlyWhenOnAndNotInPanic) {
    TfrmKAV2Main& f = form();
    vcl::RecordingSoundPlayer player;
    const std::string ring = KWFiles::AppFolder() + "Sounds/CallAppeared.wav";
    // The shipped kavio.ini names a tone for every event.
    f.PlaySoundEvent("CallAppeared");
    EXPECT_THAT(player.played, ElementsAre(ring));

    player.played.clear();
    Settings->PlaySounds = false;
    f.PlaySoundEvent("CallAppeared");
    Settings->PlaySounds = true;
    // PanicMode 2 silences sounds even while PlaySounds is on.
    f.PanicMode = 2;
    f.PlaySoundEvent("CallAppeared");
    f.PanicMode = 0;
    // An event whose ini entry is empty plays nothing; the missing file on the next line plays
    // nothing either.
    tlpIni::WriteString(Settings->IniFile, "Sounds", "CallEnded", "");
    f.PlaySoundEvent("CallEnded");
    f.PlaySoundFile(KWFiles::AppFolder() + "Sounds/gone.wav");
    EXPECT_THAT(player.played, IsEmpty());
}

struct PanicCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    int key;
    uint8_t panicType; // the settings' PanicType
    uint8_t mode;      // PanicMode after the key
    bool closed;
    bool minimized;
};
void PrintTo(const PanicCase& c, std::ostream* os) {
    *os << c.name;
}

class PanicKeys : public MainFormCommands, public ::testing::WithParamInterface<PanicCase> {};

TEST_P(PanicKeys, TheKeyPanicsAsItsModifiersAndTheSettingsSay) {
    const PanicCase& c = GetParam();
    Settings->PanicType = c.panicType;
    TfrmKAV2Main& f = form();
    f.show();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(&f, &press);
    // The close waits for the next turn of the loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.PanicMode, c.mode);
    EXPECT_EQ(f.IsClosing(), c.closed);
    EXPECT_EQ(f.isMinimized(), c.minimized);
}

constexpr auto CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST_F(MainFormCommands, TheAdministrativeMessagePassesThePanicKeyOn) {
    Settings->PanicType = 2;
    TfrmKAV2Main& f = form();
    f.show();
    // It has no parent, so the test deletes it itself.
    auto* message = new TfrmAdminMsg(nullptr);
    message->show();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F12, CtrlShift);
    // The message gets a key release rather than a press, and it must hand the key to the main
    // form, which then panics as type 2 says.
    QApplication::sendEvent(message, &release);
    EXPECT_EQ(f.PanicMode, 2);
    EXPECT_TRUE(f.isMinimized());
    delete message;
}

// Ctrl+Alt+Shift+F12 closes even with type 0, setting mode 1. Ctrl+Shift+F12 sets the mode to the
// settings' type, and only types 1 and 2 then close or minimise.
INSTANTIATE_TEST_SUITE_P(
    MainFormCommands, PanicKeys,
    ::testing::Values(PanicCase{"CtrlAltShiftClosesWhateverTheType", CtrlShift | Qt::AltModifier, Qt::Key_F12,
                                0, 1, true, false},
                      PanicCase{"TypeOneCloses", CtrlShift, Qt::Key_F12, 1, 1, true, false},
                      PanicCase{"TypeTwoMinimises", CtrlShift, Qt::Key_F12, 2, 2, false, true},
                      PanicCase{"TypeZeroOnlySetsTheMode", CtrlShift, Qt::Key_F12, 0, 0, false, false},
                      PanicCase{"OtherTypesOnlySetTheMode", CtrlShift, Qt::Key_F12, 7, 7, false, false},
                      PanicCase{"CtrlAloneIsNoPanic", Qt::ControlModifier, Qt::Key_F12, 1, 0, false, false},
                      PanicCase{"AnotherKeyIsNoPanic", CtrlShift, Qt::Key_F11, 1, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
