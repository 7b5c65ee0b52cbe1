// The skin chooser over a skin folder of its own, applying skins through a real main window.
#include "SkinChooserForm.h"

#include "../shell/MainFormFixture.h"

#include "KAVIOWinMan.h"
#include "KWFiles.h"
#include "SkinData.h"
#include "WhenModal.h"

#include <QListWidget>
#include <QPushButton>

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

using namespace mainform_test;
using kavio::test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Registers the Qt environment with the test binary as a whole; the pointer is kept only so the
// call runs during static initialisation.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Each test builds the main window through form() and points Settings->SkinFolder at its own
// folder, skins_, so the chooser sees only the skins the test made there.
class SkinChooser : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        // These are set after the base SetUp, so they override whatever it left in Settings.
        Settings->NoVideo = true;
        Settings->ShowDirectory = false;
    }
    void TearDown() override {
        MainFormFixture::TearDown();
        // Applying a skin changes the style sheet of the whole application, so it is cleared after
        // the base teardown; otherwise it would carry into the next test.
        qApp->setStyleSheet(QString());
    }

    // A skin folder under root: the shipped skin's files with skin.ini replaced by Ini (none
    // when empty).
    static void makeSkin(const fs::path& root, const std::string& name, const std::string& Ini) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        // The shipped Default skin is copied whole so the folder has a full skin's files;
        // recursive copy with overwrite lets a name be made twice.
        fs::copy(KWFiles::AppFolder() + "Skins/Default", folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The copied skin.ini is always removed, so only the test's Ini decides the version and
        // name; an empty Ini leaves the folder with no skin.ini, as for "B".
        fs::remove(folder / "skin.ini");
        if (!Ini.empty())
            writeFile(folder / "skin.ini", Ini);
    }
    // Gives the shown names in list order, which is how the tests tell which folders the chooser
    // accepted and in what order.
    static std::vector<std::string> names(const TfrmSkinChooser& chooser) {
        std::vector<std::string> result;
        for (int i = 0; i < chooser.lstSkins->count(); ++i)
            result.push_back(chooser.lstSkins->item(i)->text().toStdString());
        return result;
    }

    // Temporary skin folder; folder() ends in a slash, as the expected paths such as folder() +
    // "A/" show.
    kavio::test::TempDir skins_;
};

// Version2 names its skin, Version2Untitled has no skinname and shows as "Untitled", and Version1
// is a version the chooser leaves out.
const char* const Version2 = "[Version]\r\nver=2\r\nskinname=Alpha\r\n";
const char* const Version2Untitled = "[Version]\r\nver=2\r\n";
const char* const Version1 = "[Version]\r\nver=1\r\nskinname=Old\r\n";

TEST_F(SkinChooser, OffersVersionTwoSkinsAndAppliesTheChosenOne) {
    // Created out of order: the list follows the folder names.
    makeSkin(skins_.path(), "D", Version1);
    makeSkin(skins_.path(), "C", Version2Untitled);
    makeSkin(skins_.path(), "B", "");
    makeSkin(skins_.path(), "A", Version2);
    TfrmKAV2Main& main = form();
    Settings->SkinFolder = skins_.folder();

    // The chooser scans the folder when built: D (ver=1) and B (no skin.ini) are skipped, leaving
    // A as "Alpha" and C as "Untitled", in folder-name order.
    TfrmSkinChooser chooser;
    EXPECT_THAT(names(chooser), ElementsAre("Alpha", "Untitled"));
    EXPECT_THAT(chooser.SkinFolders(), ElementsAre(skins_.folder() + "A/", skins_.folder() + "C/"));
    // The skin in force lies elsewhere: the first entry is chosen.
    EXPECT_EQ(chooser.lstSkins->currentRow(), 0);
    EXPECT_TRUE(chooser.btnPreview->isEnabled());

    int told = 0;
    // Counts changed signals so a real reapply can be told from one that does nothing.
    QObject::connect(main.spSkinData, &skin::SkinData::changed, [&told] { ++told; });
    // Row 1 is C, so Preview moves SkinFile, DialogSkinFile and the skin data's file name to C's
    // folder, and the style sheet refers to files there.
    chooser.lstSkins->setCurrentRow(1);
    chooser.btnPreview->click();
    const std::string applied = skins_.folder() + "C/skin.ini";
    EXPECT_EQ(Settings->SkinFile, applied);
    EXPECT_EQ(Settings->DialogSkinFile, skins_.folder() + "C/dialog.in1");
    EXPECT_EQ(main.spSkinData->FileName().toStdString(), applied);
    EXPECT_THAT(qApp->styleSheet().toStdString(), HasSubstr(skins_.folder() + "C/"));
    EXPECT_EQ(told, 1);

    // Apply again on the skin in force changes nothing.
    chooser.btnPreview->click();
    EXPECT_EQ(told, 1);

    // OK applies the choice and closes; a later chooser starts on the skin in force.
    chooser.lstSkins->setCurrentRow(0);
    // OK applies row 0 (A) and closes with mrOk; a new chooser then finds A in force and starts on
    // row 0.
    chooser.btnOk->click();
    EXPECT_EQ(chooser.result(), vcl::mrOk);
    EXPECT_EQ(Settings->SkinFile, skins_.folder() + "A/skin.ini");
    TfrmSkinChooser again;
    EXPECT_EQ(again.lstSkins->currentRow(), 0);
}

// "mono" and "Mono" are separate folders; in byte order "M" sorts before "m", so Mono's "Upper" is
// row 0 and lower-case mono's "lower" is row 1.
TEST_F(SkinChooser, FoldersDifferingOnlyInCaseAreTwoSkins) {
    makeSkin(skins_.path(), "mono", "[Version]\r\nver=2\r\nskinname=lower\r\n");
    makeSkin(skins_.path(), "Mono", "[Version]\r\nver=2\r\nskinname=Upper\r\n");
    TfrmKAV2Main& main = form();
    Settings->SkinFolder = skins_.folder();
    // ChangeSkin makes lower-case mono the skin in force before the chooser is built, so the
    // current row shows whether the match ignores case.
    main.ChangeSkin(skins_.folder() + "mono/skin.ini");

    TfrmSkinChooser chooser;
    ASSERT_THAT(names(chooser), ElementsAre("Upper", "lower"));
    EXPECT_EQ(chooser.lstSkins->currentRow(), 1) << "the skin in force, matched exactly";

    chooser.lstSkins->setCurrentRow(0);
    chooser.btnPreview->click();
    EXPECT_EQ(Settings->SkinFile, skins_.folder() + "Mono/skin.ini");
}

// With no skins there is nothing to apply, so Preview and OK stay disabled and only Cancel can
// close the chooser.
TEST_F(SkinChooser, AnEmptyFolderOffersNothingAndCancelKeepsTheSkin) {
    TfrmKAV2Main& main = form();
    const std::string before = Settings->GetSkinFile();
    Settings->SkinFolder = skins_.folder();
    (void)main;

    // The handler is set up before ShowSkinChooser opens the chooser modally; it checks the empty
    // list and cancels.
    kavio::test::whenModal<TfrmSkinChooser>([](TfrmSkinChooser& chooser) {
        EXPECT_EQ(chooser.lstSkins->count(), 0);
        EXPECT_FALSE(chooser.btnPreview->isEnabled());
        EXPECT_FALSE(chooser.btnOk->isEnabled());
        chooser.btnCancel->click();
    });
    KAVIOWinMan::ShowSkinChooser();
    EXPECT_EQ(Settings->SkinFile, before);
}

// SkinFolder is left as the fixture has it, so the chooser lists the two shipped skins, with
// Daylight current.
TEST_F(SkinChooser, TheShippedSkinsSwitchLive) {
    TfrmKAV2Main& main = form();
    kavio::test::whenModal<TfrmSkinChooser>([&main](TfrmSkinChooser& chooser) {
        ASSERT_EQ(chooser.lstSkins->count(), 2);
        EXPECT_EQ(chooser.lstSkins->currentItem()->text(), "KAVIO Daylight");
        chooser.lstSkins->setCurrentRow(1);
        chooser.btnPreview->click();
        EXPECT_THAT(qApp->styleSheet().toStdString(), HasSubstr("Skins/Slate/"));
        EXPECT_EQ(main.spSkinData->FileName().toStdString(), KWFiles::AppFolder() + "Skins/Slate/skin.ini");
        chooser.btnCancel->click();
    });
    KAVIOWinMan::ShowSkinChooser();
    // Preview has already applied Slate, and Cancel does not undo it.
    EXPECT_EQ(Settings->SkinFile, KWFiles::AppFolder() + "Skins/Slate/skin.ini") << "Cancel keeps it";
}

TEST_F(SkinChooser, MoreSkinsOpensOurPage) {
    std::vector<std::string> opened;
    // The recorder stands in for the shell opener and returns 42, so no program is started; it is
    // cleared right after the click so it does not reach later tests.
    KWFiles::SetShellOpener([&opened](const std::string& file, const std::string&, const std::string&, int) {
        opened.push_back(file);
        return 42;
    });
    form();
    TfrmSkinChooser chooser;
    chooser.btnMoreSkins->click();
    KWFiles::SetShellOpener({});
    ASSERT_THAT(opened, ElementsAre(TfrmSkinChooser::MoreSkinsAddress));
    EXPECT_THAT(opened[0], ::testing::StartsWith("https://"));
}

} // namespace
