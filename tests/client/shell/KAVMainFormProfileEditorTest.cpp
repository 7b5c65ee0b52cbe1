// The own-profile editor through the real main window on the default world.
#include "MainFormFixture.h"

#include "HeldClientFolder.h"
#include "KAVIOConMan.h"
#include "MovedAccountFolder.h"
#include "PreviewForm.h"
#include "ProfileSetForm.h"
#include "VideoImage.h"
#include "kavioUserMan.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace mainform_test;
using kavio::test::FolderMove;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class ProfileEditor : public MainFormFixture {
protected:
    // A client logged in and entered into a server, so the editor may open.
    TfrmKAV2Main& entered() {
        TfrmKAV2Main& f = form().ConMan ? form() : loggedIn();
        f.ConMan->SwitchToServer("KAVIO Adult");
        EXPECT_TRUE(runUntil([&] { return f.ConMan->DirectoryState == dsOnline; }));
        return f;
    }
    std::string myUid() { return form().ConMan->UserMan->GetMyUid(); }
    // Opens the editor and waits for the engine's answer to fill it.
    TfrmProfileSet* opened() {
        TfrmKAV2Main& f = entered();
        f.ShowProfileEditor();
        EXPECT_TRUE(f.FProfileEditor);
        if (!f.FProfileEditor)
            return nullptr;
        EXPECT_TRUE(f.FProfileEditor->lblRetrieving->isVisible());
        EXPECT_FALSE(f.FProfileEditor->txtNickName->isVisible());
        EXPECT_TRUE(runUntil([&] { return f.FProfileEditor && f.FProfileEditor->txtNickName->isVisible(); }));
        return f.FProfileEditor;
    }
    static std::vector<std::string> jpegs(const std::filesystem::path& folder = Settings->AppFolder) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".jpg")
                found.push_back(entry.path().filename().string());
        return found;
    }
    static bool hasPicture(const TfrmProfileSet* editor) { return !editor->imgCapture->Picture().isNull(); }
};

TEST_F(ProfileEditor, OpensOnlyWithAServerEntered) {
    TfrmKAV2Main& f = entered();
    f.ConMan->ServerDisconnect();
    ASSERT_TRUE(runUntil([&] { return f.ConMan->DirectoryState == dsOffline; }));
    dialogs_.answerMessageBox(vcl::mrOk, false, "Please enter a server first.");
    form().ShowProfileEditor();
    EXPECT_FALSE(form().FProfileEditor);
}

// With no profile stored for the own uid, the fields are expected to come from Settings. The
// picture is expected to come from a recording. The first dwyco_zap_record call must ask for one
// frame. The composition must be deleted exactly once after the picture arrives, leaving
// CaptureUIId at -1.
TEST_F(ProfileEditor, WithoutAStoredProfileTakesAPictureAndPrefillsFromTheSettings) {
    Settings->NickName = "Me";
    Settings->Location = "Here";
    Settings->Comment = "Hello";
    // Without the self view the picture comes from a one-frame recording.
    loggedIn().ShowSelfView(false);
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->txtNickName->text(), "Me");
    EXPECT_EQ(editor->txtLocation->text(), "Here");
    EXPECT_EQ(editor->txtComment->text(), "Hello");
    EXPECT_FALSE(editor->lblRetrieving->isVisible());
    EXPECT_THAT(callNames(), Contains("dwyco_make_zap_composition"));
    // at(0) throws if no recording was started, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_record").at(0).arg("frame_limit"), "1");
    ASSERT_TRUE(runUntil([&] { return hasPicture(editor); }));
    ASSERT_TRUE(runUntil([&] { return countOf("dwyco_delete_zap_composition") == 1; }));
    EXPECT_EQ(editor->CaptureUIId(), -1);
}

// With the preview running, the editor is expected to copy the preview's frame, so no zap
// composition may be made at all.
TEST_F(ProfileEditor, WhileTheSelfViewRunsRefreshTakesItsPicture) {
    TfrmKAV2Main& f = loggedIn();
    ASSERT_TRUE(f.FPreview);
    // Waits for a real frame in the preview first; otherwise the editor would have nothing to copy
    // when it opens.
    ASSERT_TRUE(runUntil([&] { return !f.FPreview->imgVideo->Picture().isNull(); }));
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(hasPicture(editor));
    EXPECT_EQ(countOf("dwyco_make_zap_composition"), 0u);
}

// NoVideo must both disable Refresh and keep the editor from making any recording composition.
TEST_F(ProfileEditor, WithNoVideoRefreshIsOffAndNoCameraStarts) {
    Settings->NoVideo = true;
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->btnRefresh->isEnabled());
    EXPECT_EQ(countOf("dwyco_make_zap_composition"), 0u);
}

// Stores a real 8x6 red JPEG as the own profile with rating "a", then deletes the file before
// opening. A picture in the editor therefore proves it came back from the engine, not from the
// file.
TEST_F(ProfileEditor, AStoredProfileFillsTheFieldsAndPictureAndAnUnknownGenderBecomesEditable) {
    loggedIn();
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpeg;
    {
        // The buffer is scoped so it is closed before the JPEG bytes are written out.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(red.save(&buffer, "JPEG"));
    }
    // The profile as an earlier save stored it.
    const std::string stored = Settings->AppFolder + "stored.jpg";
    {
        // Scoped so the stream is flushed and closed before SetProfile reads the file.
        std::ofstream out(stored, std::ios::binary);
        out.write(jpeg.constData(), jpeg.size());
    }
    // Fields are key=value pairs ended by "|", and "@~@" stands for a line break in the notes. The
    // keys lblRetrieving and btnOk name controls that are not fields, and the test expects them to
    // change nothing.
    ASSERT_TRUE(form().ConMan->UserMan->SetProfile(myUid(), "a", stored, "",
                                                   "txtNickName=Ann|txtAge=30|memNotes=first@~@second|"
                                                   "cboGender=Alien|lblRetrieving=Owned|btnOk=Owned|"));
    // The "command" callback marks the engine's answer to the stored profile; the file may only go
    // after it.
    ASSERT_TRUE(runUntil([] { return callbackSeen("command"); }));
    std::filesystem::remove(stored);
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->txtNickName->text(), "Ann");
    EXPECT_EQ(editor->txtAge->text(), "30");
    EXPECT_EQ(editor->memNotes->toPlainText(), "first\nsecond");
    EXPECT_TRUE(editor->chkAdult->isChecked());
    // "Alien" is not one of the combo's own items, so it stays shown by making the combo editable.
    EXPECT_TRUE(editor->cboGender->isEditable());
    EXPECT_EQ(editor->cboGender->currentText(), "Alien");
    EXPECT_EQ(editor->btnOk->text(), "&Save");
    EXPECT_TRUE(hasPicture(editor));
    // The notes' lines and the gender go back as they came.
    EXPECT_EQ(editor->ProfileText(), "txtNickName=Ann|txtLocation=|txtComment=|txtEmail=|txtAge=30|"
                                     "memNotes=first@~@second|cboGender=Alien|");
    EXPECT_EQ(editor->RatingLetter(), "a");
}

TEST_F(ProfileEditor, SaveHandsTheProfileToTheEngineAndClosesOnSuccess) {
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(runUntil([&] { return hasPicture(editor); }));
    // An older picture of the id that cannot be deleted makes the new name longer.
    const std::string uid = myUid();
    // A directory named uid.jpg cannot be replaced as a file, so the picture is expected under uid
    // + "x.jpg" instead.
    std::filesystem::create_directory(Settings->AppFolder + uid + ".jpg");
    // "|" ends a field, so it is stripped from the nickname: "Ann|Lee" goes out as "AnnLee".
    editor->txtNickName->setText("Ann|Lee");
    editor->memNotes->setPlainText("one\ntwo");
    QPointer<TfrmProfileSet> watched = editor;
    editor->btnOk->click();
    // Save is disabled as soon as it is clicked, before the engine answers.
    EXPECT_FALSE(editor->btnOk->isEnabled());
    const auto call = dwyco_script::calls("dwyco_set_profile").at(0);
    EXPECT_EQ(call.arg("rating"), "g");
    EXPECT_THAT(call.arg("profile"), HasSubstr("txtNickName=AnnLee|"));
    EXPECT_THAT(call.arg("profile"), HasSubstr("memNotes=one@~@two|"));
    EXPECT_THAT(call.arg("picture_file"), HasSubstr(uid + "x.jpg"));
    // The editor deleting itself is the sign that the save succeeded.
    ASSERT_TRUE(runUntil([&] { return !watched; }));
    // The picture went to the engine; the file written for it is gone.
    std::filesystem::remove(Settings->AppFolder + uid + ".jpg");
    EXPECT_THAT(jpegs(), IsEmpty());
}

// failNext makes the next dwyco_set_profile report "disk full". The expected message box shows
// that reason after the fixed text. The editor stays open with Save enabled again, and its
// temporary picture file is gone.
TEST_F(ProfileEditor, AFailedSaveSaysWhyAndKeepsSaveAvailable) {
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(runUntil([&] { return hasPicture(editor); }));
    dwyco_script::failNext("dwyco_set_profile", "disk full");
    dialogs_.answerMessageBox(vcl::mrOk, false, "User Profile Save failed!\n\ndisk full");
    editor->btnOk->click();
    ASSERT_TRUE(runUntil([&] { return editor->btnOk->isEnabled(); }));
    EXPECT_TRUE(form().FProfileEditor);
    EXPECT_THAT(jpegs(), IsEmpty());
}

// The client's folder held, as kavio5 holds it, and taken from its path while the editor is open.
class MovedFolderProfileEditor : public ProfileEditor, public ::testing::WithParamInterface<FolderMove> {
protected:
    // Made after the fixture's own home, so the client and the engine start on it.
    kavio::test::MovedAccountFolder account_;
    // Members are built in declaration order, so account_ already exists when held_ takes its
    // folder.
    kavio::test::HeldClientFolder held_{account_.Folder()};
};

// After the move, Save must fail before any dwyco_set_profile call. No picture may be written into
// the moved-away folder or at the old path. After Back(), the next Save reaches the engine with
// the picture at uid.jpg inside the account's folder.
TEST_P(MovedFolderProfileEditor, ThePictureGoesIntoNoFolderAndTheSaveFailsUntilTheFolderIsBack) {
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(runUntil([&] { return hasPicture(editor); }));
    account_.Move(GetParam());
    dialogs_.answerMessageBox(vcl::mrOk, false,
                              "User Profile Save failed!\n\nthe client folder was moved or replaced");
    editor->btnOk->click();
    // Still enabled right after the click, because the failure is reported without waiting for the
    // engine.
    EXPECT_TRUE(editor->btnOk->isEnabled());
    EXPECT_EQ(countOf("dwyco_set_profile"), 0u);
    EXPECT_THAT(jpegs(account_.Away()), IsEmpty());
    // Depending on the move, the old path may not exist; directory_iterator on a missing path
    // throws, hence the check.
    if (std::filesystem::exists(Settings->AppFolder)) {
        EXPECT_THAT(jpegs(), IsEmpty());
    }

    // Back in its place, the engine reads the picture through the folder it holds itself.
    account_.Back();
    QPointer<TfrmProfileSet> watched = editor;
    editor->btnOk->click();
    EXPECT_EQ(dwyco_script::calls("dwyco_set_profile").at(0).arg("picture_file"),
              account_.File(myUid() + ".jpg"));
    ASSERT_TRUE(runUntil([&] { return !watched; }));
    EXPECT_THAT(jpegs(), IsEmpty());
}

// Each test of the suite runs once for a renamed-away folder and once for a replaced one.
INSTANTIATE_TEST_SUITE_P(Moves, MovedFolderProfileEditor,
                         ::testing::Values(FolderMove::RenamedAway, FolderMove::Replaced));

// Cancel right after Save must clear the main window's pointer at once but leave the object alive
// until later. The pending save answer then arrives with no editor, and runFor(50) gives it time
// to do so. No picture file may remain.
TEST_F(ProfileEditor, ClosingFreesTheEditorLaterAndALateAnswerFindsNone) {
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    QPointer<TfrmProfileSet> watched = editor;
    editor->btnOk->click();
    editor->btnCancel->click();
    EXPECT_FALSE(form().FProfileEditor);
    EXPECT_TRUE(watched) << "freed only after its own handler returned";
    ASSERT_TRUE(runUntil([&] { return !watched; }));
    runFor(50);
    EXPECT_THAT(jpegs(), IsEmpty());
}

// The first editor's save answer must not close or disable the second editor opened meanwhile.
TEST_F(ProfileEditor, AnOlderSavesAnswerLeavesANewlyOpenedEditorOpen) {
    TfrmProfileSet* first = opened();
    ASSERT_TRUE(first);
    first->btnOk->click();
    first->btnCancel->click();
    // The first save's answer is still on its way when the editor is opened again.
    form().ShowProfileEditor();
    QPointer<TfrmProfileSet> second = form().FProfileEditor;
    ASSERT_TRUE(second);
    ASSERT_TRUE(runUntil([] { return callbackSeen("command") && dwyco_script::pendingCallbacks() == 0; }));
    // Flushes pending deleteLater calls so a wrongly scheduled deletion of the second editor would
    // show before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(second);
    EXPECT_EQ(form().FProfileEditor, second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->txtNickName->isVisible());
    EXPECT_TRUE(second->btnOk->isEnabled());
}

// A second ShowProfileEditor must return the same editor and not ask the engine again. One
// dwyco_get_profile call means the typed "Ann" was not overwritten by a fresh answer.
TEST_F(ProfileEditor, OpeningItAgainBringsItForwardAndKeepsTheUnsavedEdits) {
    Settings->NickName = "Me";
    TfrmProfileSet* editor = opened();
    ASSERT_TRUE(editor);
    editor->txtNickName->selectAll();
    QTest::keyClicks(editor->txtNickName, "Ann");
    form().ShowProfileEditor();
    EXPECT_EQ(form().FProfileEditor, editor);
    ASSERT_TRUE(runUntil([] { return dwyco_script::pendingCallbacks() == 0; }));
    EXPECT_EQ(editor->txtNickName->text(), "Ann");
    EXPECT_EQ(countOf("dwyco_get_profile"), 1u);
}

} // namespace
