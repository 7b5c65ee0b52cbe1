// The sound configuration window, offscreen, over a kavio.ini fixture.
#include "SoundsForm.h"

#include "KAV2Settings.h"
#include "ListView.h"
#include "QtTestEnvironment.h"
#include "RecordingSoundPlayer.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "VclApplication.h"
#include "WhenModal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Registers a QApplication-based Qt environment with the whole test binary.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using kavio::test::readFile;
using kavio::test::writeFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The ini key of each event in list order; the first test checks SoundKey against it for all
// twelve rows.
const std::vector<std::string> Keys = {"CallAppeared", "CallEnded",    "Capture",    "MessageFailed",
                                       "MessageSent",  "QuickMessage", "QMAppeared", "RoomEnter",
                                       "RoomExit",     "PalOnline",    "PalOffline", "PrivateChatBell"};

// Each test gets fresh settings over a kavio.ini in a temporary home, the tone files it names, and
// a shown form; dialogs answers file dialogs and message boxes from a script, and player records
// what would be played.
class SoundsForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings comes first because its IniFile gives the path the fixture ini is written to.
        Settings = std::make_unique<TKAV2Settings>();
        // A shipped tone (relative), a blank value, an absolute file; the rest are missing.
        writeFile(Settings->IniFile, "[General]\r\nFirstRun=0\r\n[Sounds]\r\nCallAppeared=Sounds/Ring.wav\r\n"
                                     "CallEnded=   \r\nPrivateChatBell=" +
                                         home.app().file("bell.wav") + "\r\n");
        // The relative Sounds/Ring.wav and the absolute bell.wav are made to exist, since Play
        // reports any name that is not an existing file.
        std::filesystem::create_directories(home.app().file("Sounds"));
        writeFile(home.app().file("Sounds/Ring.wav"), "RIFF");
        writeFile(home.app().file("bell.wav"), "RIFF");
        // The form is built after the ini is written, so its list reflects the fixture.
        form = std::make_unique<TfrmSounds>();
        form->show();
    }
    void TearDown() override {
        // The form goes before the Settings it was built over; after that, any entry left in
        // unanswered() fails the test and the first one is shown.
        form.reset();
        Settings.reset();
        EXPECT_TRUE(dialogs.unanswered().empty()) << dialogs.unanswered().front();
    }

    // Making a row current is what updates the file box and the buttons.
    void select(int row) { form->lvSounds->setCurrentItem(form->lvSounds->topLevelItem(row)); }
    // Image index of each row: 0 where a file is set, -1 where none is.
    std::vector<int> images() const {
        std::vector<int> result;
        for (int i = 0; i < form->lvSounds->topLevelItemCount(); ++i)
            result.push_back(vcl::ListView::ImageIndex(form->lvSounds->topLevelItem(i)));
        return result;
    }
    std::string ini() const { return readFile(Settings->IniFile); }

    kavio::test::TempHome home;
    vcl::ScriptedDialogs dialogs;
    vcl::RecordingSoundPlayer player;
    std::unique_ptr<TfrmSounds> form;
};

TEST_F(SoundsForm, ListsTheTwelveEventsWithAnImageWhereAFileIsSet) {
    // Twelve rows: CallAppeared and PrivateChatBell have files and image 0; CallEnded's value of
    // spaces counts as none, as do the missing keys.
    ASSERT_EQ(form->lvSounds->topLevelItemCount(), 12);
    EXPECT_EQ(form->lvSounds->topLevelItem(0)->text(0), "Call Appeared");
    EXPECT_EQ(form->lvSounds->topLevelItem(11)->text(0), "Private Chat Bell");
    for (size_t i = 0; i < Keys.size(); ++i)
        EXPECT_EQ(TfrmSounds::SoundKey(TfrmSounds::SoundEvents[i]), Keys[i]);
    // The blank value of Call Ended shows no image.
    EXPECT_THAT(images(), ElementsAre(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0));
    // The first event is selected and its file shown.
    EXPECT_EQ(form->txtFileName->text(), "Sounds/Ring.wav");
    EXPECT_TRUE(form->btnPlay->isEnabled());
    EXPECT_TRUE(form->btnNoSound->isEnabled());

    // Row 2 (Capture) has no file, so Play and No Sound turn off while Browse stays on.
    select(2);
    EXPECT_EQ(form->txtFileName->text(), "");
    EXPECT_FALSE(form->btnPlay->isEnabled());
    EXPECT_FALSE(form->btnNoSound->isEnabled());
    EXPECT_TRUE(form->btnBrowse->isEnabled());
    // With no row selected, even Browse and the file box are turned off.
    form->lvSounds->clearSelection();
    EXPECT_FALSE(form->btnBrowse->isEnabled());
    EXPECT_FALSE(form->txtFileName->isEnabled());
}

TEST_F(SoundsForm, OkWritesTwelveKeysKeepingBlanksAndNoSoundEmpties) {
    // No Sound on row 11 (Private Chat Bell) empties its file and image, and turns itself off.
    select(11);
    form->btnNoSound->click();
    EXPECT_EQ(form->txtFileName->text(), "");
    EXPECT_EQ(images()[11], -1);
    EXPECT_FALSE(form->btnNoSound->isEnabled());

    form->btnOk->click();
    EXPECT_EQ(form->result(), vcl::mrOk);
    const std::string text = ini();
    // The leading newline makes each key match only at the start of a line, including the keys
    // missing from the fixture.
    for (const std::string& key : Keys)
        EXPECT_THAT(text, HasSubstr("\n" + key + "=")) << key;
    EXPECT_THAT(text, HasSubstr("CallAppeared=Sounds/Ring.wav\r\n"));
    // The ini routines read a blank value as empty: it stays without a sound.
    EXPECT_THAT(text, HasSubstr("CallEnded=\r\n"));
    // Emptied by No Sound; Capture below was never set and is written empty too.
    EXPECT_THAT(text, HasSubstr("PrivateChatBell=\r\n"));
    EXPECT_THAT(text, HasSubstr("Capture=\r\n"));
}

TEST_F(SoundsForm, BrowseTakesTheChosenFileAndCancelWritesNothing) {
    const std::string before = ini();
    const std::string chosen = home.app().file("Sounds/Other.wav");
    // The first answer also checks the request: an Open dialog in the client's Sounds folder with
    // the wave filter.
    dialogs.answerFileDialog(chosen, [&](const vcl::FileDialogRequest& r) {
        return r.kind == vcl::FileDialogKind::Open && r.folder == home.app().folder() + "Sounds/" &&
               r.filter == "Wave Files (*.wav)|*.wav";
    });
    // A second answer, with no file, stands for the dialog being cancelled.
    dialogs.answerFileDialog(std::nullopt);
    select(2);
    form->btnBrowse->click();
    EXPECT_EQ(form->txtFileName->text().toStdString(), chosen);
    EXPECT_EQ(images()[2], 0);
    EXPECT_TRUE(form->btnNoSound->isEnabled());
    // A cancelled dialog changes nothing.
    form->btnBrowse->click();
    EXPECT_EQ(form->txtFileName->text().toStdString(), chosen);

    // Cancel returns mrCancel and leaves the ini exactly as it was, the browsed file included.
    form->btnCancel->click();
    EXPECT_EQ(form->result(), vcl::mrCancel);
    EXPECT_EQ(ini(), before);
}

TEST_F(SoundsForm, BrowseThenOkWritesThePath) {
    const std::string chosen = home.app().file("Sounds/Other.wav");
    dialogs.answerFileDialog(chosen);
    select(4);
    form->btnBrowse->click();
    form->btnOk->click();
    EXPECT_THAT(ini(), HasSubstr("MessageSent=" + chosen + "\r\n"));
}

// Row 0 is current from the start; its relative name is played as the full path under the client
// folder.
TEST_F(SoundsForm, PlayPlaysAnExistingFileAndReportsAnyOtherName) {
    // The shipped tone is named relative to the client folder.
    form->btnPlay->click();
    EXPECT_THAT(player.played, ElementsAre(home.app().folder() + "Sounds/Ring.wav"));
    EXPECT_THAT(dialogs.messageBoxes(), IsEmpty());

    player.played.clear();
    const std::string gone = home.app().file("gone.wav");
    const std::string folder = home.app().file("Sounds");
    // A missing file, a folder and a relative path leading upward: each gets one scripted "Sound
    // file not found" box answered OK, and none is played.
    for (const std::string& name : {gone, folder, std::string("../../etc")}) {
        dialogs.answerMessageBox(vcl::mrOk, false, "Sound file not found");
        form->txtFileName->setText(QString::fromStdString(name));
        form->btnPlay->click();
    }
    EXPECT_THAT(player.played, IsEmpty());
    EXPECT_EQ(dialogs.messageBoxes().size(), 3u);
    // No answer is left over, so each of the three names brought up its box.
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SoundsForm, ExecuteShowsItOwnedByTheApplicationAndFreesIt) {
    // The fixture's form is dropped first, so only the form Execute makes is among the
    // application's components; once cancelled it is freed, which the QPointer turning null and
    // the empty Components list show.
    form.reset();
    QPointer<TfrmSounds> shown;
    bool seen = false;
    kavio::test::whenModal<TfrmSounds>([&](TfrmSounds& sounds) {
        shown = &sounds;
        seen = true;
        EXPECT_THAT(vcl::Application::instance().Components(), Contains(&sounds));
        EXPECT_EQ(sounds.lvSounds->topLevelItemCount(), 12);
        sounds.btnCancel->click();
    });
    TfrmSounds::Execute();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(shown.isNull());
    EXPECT_THAT(vcl::Application::instance().Components(), IsEmpty());
}

} // namespace
