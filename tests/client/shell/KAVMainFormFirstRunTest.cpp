// The first-run wizard as the main window's first activation runs it on the stand-in engine:
// its pages and checks, what Finish stores, the camera page's capture changes and what the
// main window does afterwards.
#include "MainFormFixture.h"

#include "FirstRunForm.h"
#include "KAV2PasswordHash.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KWIni.h"
#include "PreviewForm.h"
#include "VideoImage.h"
#include "WhenModal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::Not;

using namespace mainform_test;

namespace {

// Hands a QtEnvironment to gtest, which then owns it; the variable exists only so the registration
// runs during static initialisation, before any test.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Reads the whole file as raw bytes; if the file cannot be opened, nothing is inserted and the
// result is empty text.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// SetUp must run before started(): with FirstRun set, the main window's first activation opens the
// wizard, and the directory window stays hidden so it cannot take the focus.
class FirstRun : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        Settings->FirstRun = true;
        Settings->ShowDirectory = false;
    }

    // Starts the client; steps run on the wizard once it shows. A wizard the steps left open
    // is ended without saving so that a failing test cannot hang.
    TfrmKAV2Main& runWizard(std::function<void(TfrmFirstRun&)> steps) {
        // The handler is registered before started() because the wizard is modal and runs inside
        // started(). Registering it afterwards would come too late. steps is captured by value
        // because the handler outlives this call.
        kavio::test::whenModal<TfrmFirstRun>([steps](TfrmFirstRun& w) {
            steps(w);
            if (w.isVisible()) {
                ADD_FAILURE() << "the wizard was left open on step " << w.Step();
                w.done(vcl::mrCancel);
            }
        });
        return started();
    }

    // Next from the welcome page to the camera page, agreeing to the rating's terms.
    void toVideoPage(TfrmFirstRun& w) {
        // Queues a Yes for the rating's terms box that appears when leaving the filtering page.
        // The loop is capped at VideoStep clicks, so a page that refuses to advance cannot spin
        // forever. From step 1 it needs four clicks to reach step 5.
        dialogs_.answerMessageBox(vcl::mrYes, false, "Use Agreement");
        for (int i = 0; i < TfrmFirstRun::VideoStep && w.Step() < TfrmFirstRun::VideoStep; ++i)
            w.btnNext->click();
        EXPECT_EQ(w.Step(), TfrmFirstRun::VideoStep);
    }

    // Waits for the capture change the camera page started to complete through the engine.
    static bool captureSettled() {
        // Returns true once ConMan exists and CaptureStopWatch is cleared, meaning the capture
        // change has completed. It returns false if runUntil times out.
        return runUntil([] { return ConMan && !ConMan->CaptureStopWatch; });
    }

    // Gathers the "index" argument of each logged dwyco_change_driver call, in call order. Entries
    // from before the last clearLog are not included.
    static std::vector<std::string> changedDrivers() {
        std::vector<std::string> numbers;
        for (const auto& c : dwyco_script::calls("dwyco_change_driver"))
            numbers.push_back(c.arg("index"));
        return numbers;
    }
};

// The answers are consumed in the order the boxes appear: OK to the mismatch error, No to the
// family terms, then No and Yes to the two adult-terms boxes, so the adult box is asked twice.
TEST_F(FirstRun, PageTwoStaysOnAMismatchOrANoAndFinishStoresOnlyAHashOfThePassword) {
    std::vector<vcl::MessageBoxRequest> agreements;
    dialogs_.answerMessageBox(vcl::mrOk, false, "does not match");
    dialogs_.answerMessageBox(vcl::mrNo, false, "Family option");
    dialogs_.answerMessageBox(vcl::mrNo, false, "Adult option");
    dialogs_.answerMessageBox(vcl::mrYes, false, "Adult option");
    runWizard([&](TfrmFirstRun& w) {
        w.btnNext->click();
        ASSERT_EQ(w.Step(), TfrmFirstRun::FilteringStep);
        w.txtPWNew->setText("open sesame");
        // The texts differ only in the case of the last letter, so the comparison must be case
        // sensitive for the page to stay.
        w.txtConfirm->setText("open sesamE");
        w.btnNext->click();
        EXPECT_EQ(w.Step(), TfrmFirstRun::FilteringStep) << "passwords differ";

        w.txtConfirm->setText("open sesame");
        w.btnNext->click();
        EXPECT_EQ(w.Step(), TfrmFirstRun::FilteringStep) << "No to the family terms";
        // Choosing optRatedA switches the terms asked to the adult ones, which mention 18 years.
        w.optRatedA->setChecked(true);
        w.btnNext->click();
        EXPECT_EQ(w.Step(), TfrmFirstRun::FilteringStep) << "No to the adult terms";
        w.btnNext->click();
        EXPECT_EQ(w.Step(), TfrmFirstRun::UserInfoStep);
        w.txtNickName->setText("Newcomer");
        // Two clicks pass the user-info page and the network page (step 4), reaching the camera
        // page at step 5.
        w.btnNext->click();
        w.btnNext->click();
        w.optDontSentVideo->setChecked(true);
        // Finish is clicked only after the capture stop that "don't send video" started has
        // completed.
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });

    const auto& boxes = dialogs_.messageBoxes();
    // Four boxes: one error, one family agreement and two adult agreements. The family text must
    // not mention the age limit.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[1].caption, "Use Agreement");
    EXPECT_EQ(boxes[1].buttons, vcl::mbYes | vcl::mbNo);
    EXPECT_THAT(boxes[1].text, AllOf(HasSubstr("not use profanity"), Not(HasSubstr("18 years"))));
    EXPECT_THAT(boxes[2].text, AllOf(HasSubstr("at least 18 years old"), HasSubstr("while using KAVIO."),
                                     HasSubstr("Do you agree to this?")));

    // Settings can verify the password, but the ini file holds only a hash record, and the plain
    // text appears nowhere in the file.
    EXPECT_TRUE(Settings->CheckStartingPW("open sesame"));
    EXPECT_TRUE(Settings->AdultRating);
    EXPECT_EQ(Settings->NickName, "Newcomer");
    const std::string stored = KWIni::ReadString(Settings->IniFile, "PWFilters", "StartingPW", "");
    EXPECT_TRUE(KAV2PasswordHash::IsRecord(stored)) << stored;
    EXPECT_THAT(fileText(Settings->IniFile), Not(HasSubstr("open sesame")));
}

// toVideoPage passes page two with both password fields empty, and the default rating keeps
// AdultRating off.
TEST_F(FirstRun, EmptyPasswordsPassAndLeaveNoStartUpPassword) {
    runWizard([&](TfrmFirstRun& w) {
        toVideoPage(w);
        w.optDontSentVideo->setChecked(true);
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });
    EXPECT_FALSE(Settings->HasStartingPW());
    EXPECT_FALSE(Settings->AdultRating);
}

TEST_F(FirstRun, BackAndNextWalkThePagesWithTheirTitlesAndCaptions) {
    struct Seen {
        int step;
        std::string title;
        std::string next;
        bool backEnabled;
        bool pageShown;
    };
    std::vector<Seen> seen;
    // pageShown compares the zero-based stack index with the step, which counts from 1. For
    // example, step 5 must show page 4.
    auto look = [&seen](TfrmFirstRun& w) {
        seen.push_back({w.Step(), w.lblTitle->text().toStdString(), w.btnNext->text().toStdString(),
                        w.btnBack->isEnabled(), w.pnlPages->currentIndex() == w.Step() - 1});
    };
    runWizard([&](TfrmFirstRun& w) {
        look(w);
        toVideoPage(w);
        look(w);
        w.btnBack->click();
        look(w);
        // Three Back clicks from the network page at step 4 return to the welcome page at step 1.
        for (int i = 0; i < 3; ++i)
            w.btnBack->click();
        look(w);
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });
    EXPECT_EQ(seen.size(), 4u);
    const std::vector<std::tuple<int, std::string, std::string, bool>> expected = {
        {1, "Welcome", "Next >", false},
        {5, "Video Camera Selection", "Finish", true},
        {4, "Network Connection", "Next >", true},
        {1, "Welcome", "Next >", false}};
    // The loop stops at the shorter list, so a missing record fails only the size check above
    // instead of reading out of range.
    for (size_t i = 0; i < std::min(seen.size(), expected.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].step, std::get<0>(expected[i]));
        EXPECT_EQ(seen[i].title, std::get<1>(expected[i]));
        EXPECT_EQ(seen[i].next, std::get<2>(expected[i]));
        EXPECT_EQ(seen[i].backEnabled, std::get<3>(expected[i]));
        EXPECT_TRUE(seen[i].pageShown);
    }
}

// Neither the Escape key nor a close request may end the wizard. runFor gives any queued close
// time to happen before visibility is checked.
TEST_F(FirstRun, EscapeAndTheWindowManagersCloseDoNotEndTheWizard) {
    runWizard([&](TfrmFirstRun& w) {
        QTest::keyClick(&w, Qt::Key_Escape);
        w.close();
        runFor(20);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });
    // After Finish, the main window no longer holds the wizard.
    EXPECT_FALSE(form().FFirstRun);
}

TEST_F(FirstRun, PasswordFieldsEchoAsPasswordsAndCopyNothing) {
    runWizard([&](TfrmFirstRun& w) {
        w.btnNext->click();
        // The clipboard is preset so that a copy or cut that did reach it would change the text.
        QGuiApplication::clipboard()->setText("before");
        for (QLineEdit* edit : {w.txtPWNew, w.txtConfirm}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(edit->maxLength(), 255);
            edit->setText("hidden");
            edit->selectAll();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
        }
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });
}

TEST_F(FirstRun, TheConnectionRadiosShowTheirRatesAndFinishStoresThem) {
    // Type 3 with these saved rates must preselect optCustom. The other radios show their fixed
    // rates, and custom brings back 64 and 96.
    Settings->ConnectionType = 3;
    Settings->KbpsSend = 64;
    Settings->KbpsRcv = 96;
    struct Rates {
        QRadioButton* radio;
        int send, rcv;
        bool editable;
    };
    runWizard([&](TfrmFirstRun& w) {
        EXPECT_TRUE(w.optCustom->isChecked()) << "the saved type";
        // The list ends on DSL, so Finish must store type 1 and 128 kbps. The receive rate is read
        // back from the ini file's Modem section to prove it reached the file.
        const std::vector<Rates> cases = {{w.optModem, 20, 30, false},
                                          {w.optDSL, 128, 128, false},
                                          {w.optCable, 256, 256, false},
                                          {w.optCustom, 64, 96, true},
                                          {w.optDSL, 128, 128, false}};
        for (const Rates& c : cases) {
            SCOPED_TRACE(c.radio->objectName().toStdString());
            c.radio->click();
            EXPECT_EQ(w.spinkbpsSend->value(), c.send);
            EXPECT_EQ(w.spinkbpsRcv->value(), c.rcv);
            EXPECT_EQ(w.spinkbpsSend->isEnabled(), c.editable);
            EXPECT_EQ(w.lblkbpsRcv->isEnabled(), c.editable);
        }
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });
    EXPECT_EQ(Settings->ConnectionType, 1);
    EXPECT_EQ(Settings->KbpsSend, 128);
    EXPECT_EQ(KWIni::ReadInteger(Settings->IniFile, "Modem", "KbpsRcv", 0), 128);
}

// The stand-in numbers its drivers by position among all cameras; the client leaves out a
// virtual camera, so the list's positions and the engine's numbers part after it.
class FirstRunCameras : public FirstRun {
protected:
    // With the fixture's driver 0, the virtual camera is driver 1, Second Camera is driver 2 and
    // Third Camera is driver 3. The list leaves out the virtual one, so it shows three rows:
    // drivers 0, 2 and 3.
    void SetUp() override {
        FirstRun::SetUp();
        dwyco_script::addCamera({"SoftCam Virtual"});
        dwyco_script::addCamera({"Second Camera"});
        dwyco_script::addCamera({"Third Camera"});
    }
};

TEST_F(FirstRunCameras, ChoosingTheSecondCameraStoresItsDriverNumberAndPreviewsIt) {
    runWizard([&](TfrmFirstRun& w) {
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        ASSERT_EQ(w.lstCameras->count(), 3);
        EXPECT_EQ(w.lstCameras->currentRow(), 0) << "driver 0, the default";
        // Row 1 maps to driver 2, which is stored in Settings as soon as the row changes, before
        // Finish.
        w.lstCameras->setCurrentRow(1);
        ASSERT_TRUE(captureSettled());
        EXPECT_EQ(Settings->DriverIndex, 2) << "written at once";
        // The preview of the chosen camera reaches the page's picture.
        EXPECT_TRUE(runUntil([&] { return !w.imgVideo->Picture().isNull(); }));
        w.btnNext->click();
    });
    EXPECT_THAT(changedDrivers(), Contains("2"));
    EXPECT_EQ(Settings->DriverName, "Second Camera");
    EXPECT_EQ(Settings->DriverIndex, 2);
    EXPECT_EQ(KWIni::ReadInteger(Settings->IniFile, "Video", "DriverIndex", -1), 2);
    EXPECT_FALSE(Settings->NoVideo);
}

TEST_F(FirstRunCameras, TheModeSwapWaitsForTheCaptureToStopThenRefillsAndPreviewsTheFirstCamera) {
    runWizard([&](TfrmFirstRun& w) {
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        ASSERT_FALSE(ConMan->DX9Mode);
        // While the mode swap waits for capture to stop, the shutting-down label shows and the
        // camera list is disabled.
        w.btnChangeToDx9Click();
        EXPECT_TRUE(w.lblShuttingDown->isVisibleTo(&w));
        EXPECT_FALSE(w.lstCameras->isEnabled());
        ASSERT_TRUE(captureSettled());

        EXPECT_TRUE(ConMan->DX9Mode);
        EXPECT_EQ(w.btnChangeToDx9->text().toStdString(), "Change to VFW Mode");
        EXPECT_FALSE(w.lblShuttingDown->isVisibleTo(&w));
        EXPECT_TRUE(w.lstCameras->isEnabled());
        EXPECT_EQ(w.lstCameras->count(), 3);
        EXPECT_EQ(w.lstCameras->currentRow(), 0);
        EXPECT_TRUE(w.btnNext->isEnabled());
        // After the swap, the list is refilled with row 0 selected and a preview is running again.
        EXPECT_NE(ConMan->FvideoPreviewID, -1) << "the preview runs again";

        // In DirectX mode a camera change completes at once, with no capture stop to wait for.
        dwyco_script::clearLog();
        w.lstCameras->setCurrentRow(1);
        EXPECT_THAT(changedDrivers(), ElementsAre("2"));
        EXPECT_NE(ConMan->FvideoPreviewID, -1);
        w.btnNext->click();
    });
    EXPECT_TRUE(Settings->VideoDX9Mode);
    EXPECT_EQ(Settings->DriverIndex, 2);
}

struct PreselectCase {
    const char* name;
    int driverIndex;
    // The row the page is expected to select for driverIndex.
    int row; // -1: none
};

void PrintTo(const PreselectCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstRunPreselect : public FirstRunCameras, public ::testing::WithParamInterface<PreselectCase> {};

TEST_P(FirstRunPreselect, TheVideoPageSelectsTheSavedDriver) {
    Settings->DriverIndex = GetParam().driverIndex;
    // -2 marks a row that was never recorded, so a wizard that did not run cannot pass as the -1
    // "no selection" case.
    int row = -2;
    bool nextEnabled = false;
    int rowAfterBackAndNext = -2;
    runWizard([&](TfrmFirstRun& w) {
        toVideoPage(w);
        const auto selected = w.lstCameras->selectedItems();
        row = selected.isEmpty() ? -1 : w.lstCameras->row(selected.front());
        nextEnabled = w.btnNext->isEnabled();
        ASSERT_TRUE(captureSettled());
        w.btnBack->click();
        // Back then Next re-enters the camera page, which must select the same row again.
        w.btnNext->click();
        const auto again = w.lstCameras->selectedItems();
        rowAfterBackAndNext = again.isEmpty() ? -1 : w.lstCameras->row(again.front());
        ASSERT_TRUE(captureSettled());
        w.optDontSentVideo->setChecked(true);
        ASSERT_TRUE(captureSettled());
        w.btnNext->click();
    });
    EXPECT_EQ(row, GetParam().row);
    EXPECT_EQ(rowAfterBackAndNext, GetParam().row);
    EXPECT_EQ(nextEnabled, GetParam().row >= 0);
}

// Driver 1, the virtual camera, is not in the list, so it is taken as a position and selects row
// 1. Driver 7 matches neither a driver nor a position, so nothing is selected and Next stays
// disabled.
INSTANTIATE_TEST_SUITE_P(Drivers, FirstRunPreselect,
                         // Driver 2 sits at position 1; position 2 holds driver 3.
                         ::testing::Values(PreselectCase{"by_driver_number", 2, 1},
                                           PreselectCase{"unknown_number_as_position", 1, 1},
                                           PreselectCase{"neither", 7, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FinishCase {
    const char* name;
    bool sendVideo;
};

void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstRunFinish : public FirstRun, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FirstRunFinish, TheMainWindowFollowsTheVideoChoice) {
    bool shuttingDownShown = false;
    TfrmKAV2Main& f = runWizard([&](TfrmFirstRun& w) {
        toVideoPage(w);
        ASSERT_TRUE(captureSettled());
        // Turning video off starts a capture stop. During the stop the label shows and
        // optUseVideoDevice is disabled; both revert once the stop completes.
        if (!GetParam().sendVideo) {
            w.optDontSentVideo->setChecked(true);
            shuttingDownShown = w.lblShuttingDown->isVisibleTo(&w);
            EXPECT_FALSE(w.optUseVideoDevice->isEnabled()) << "until capture stops";
            ASSERT_TRUE(captureSettled());
            EXPECT_FALSE(w.lblShuttingDown->isVisibleTo(&w));
            EXPECT_TRUE(w.optUseVideoDevice->isEnabled());
        }
        w.btnNext->click();
    });
    // After Finish, the main window's self-view button, the status bar's CAMERA item and the
    // preview window all follow the video choice.
    EXPECT_EQ(Settings->NoVideo, !GetParam().sendVideo);
    EXPECT_EQ(f.btnSelfView->isEnabled(), GetParam().sendVideo);
    EXPECT_EQ(f.sbMain->ItemState("CAMERA"), GetParam().sendVideo);
    EXPECT_EQ(f.FPreview && f.FPreview->isVisible(), GetParam().sendVideo);
    EXPECT_EQ(shuttingDownShown, !GetParam().sendVideo);
}

INSTANTIATE_TEST_SUITE_P(Video, FirstRunFinish,
                         ::testing::Values(FinishCase{"with_video", true},
                                           FinishCase{"without_video", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstRun, WithNoCaptureDriverOnlyDontSendVideoIsOffered) {
    // reset clears the scripted cameras, including driver 0, so no capture device is found.
    dwyco_script::reset();
    runWizard([&](TfrmFirstRun& w) {
        toVideoPage(w);
        EXPECT_TRUE(w.optDontSentVideo->isChecked());
        EXPECT_EQ(w.optDontSentVideo->text().toStdString(),
                  "Don't Send Video - (No capture devices were detected)");
        EXPECT_FALSE(w.optUseVideoDevice->isEnabled());
        // Next is enabled at once because there is no capture to stop, so no captureSettled wait
        // is needed.
        EXPECT_TRUE(w.btnNext->isEnabled());
        w.btnNext->click();
    });
    EXPECT_TRUE(Settings->NoVideo);
}

} // namespace
