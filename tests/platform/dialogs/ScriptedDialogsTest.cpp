#include "ScriptedDialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using namespace vcl;

namespace {

// Leaves the icon at its default; only caption, text, buttons and check box label are set.
MessageBoxRequest box(const std::string& caption, const std::string& text, unsigned buttons = mbOK,
                      const std::string& checkBoxText = {}) {
    MessageBoxRequest r;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    r.checkBoxText = checkBoxText;
    return r;
}

TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsRequests) {
    ScriptedDialogs scripted;
    // Queues two answers for each kind of dialog; the first message box answer also ticks the
    // check box.
    scripted.answerMessageBox(mrYes, true);
    scripted.answerMessageBox(mrNo);
    scripted.answerInputBox("typed");
    scripted.answerInputBox(std::nullopt);
    scripted.answerFileDialog("/tmp/x.kvb");
    scripted.answerFileDialog(std::nullopt);
    // pending() counts answers of every kind together: 2 + 2 + 2 = 6.
    EXPECT_EQ(scripted.pending(), 6u);

    // Requests reach it through the service in force.
    auto first = dialogs().messageBox(box("Note", "Keep?", mbYes | mbNo, "Don't Show me this again"));
    EXPECT_EQ(first.result, mrYes);
    EXPECT_TRUE(first.checked);
    // The free messageBox function draws from the same queue and returns only the result. mrNo is
    // handed out even though the box offers only mbOK, so answers are not checked against the
    // buttons.
    EXPECT_EQ(messageBox("Menu Item", "5 - menu action not implemented yet", MsgIcon::Information, mbOK),
              mrNo);

    InputBoxRequest input;
    input.caption = "Password";
    input.password = true;
    EXPECT_EQ(dialogs().inputBox(input), "typed");
    // A nullopt answer is given back as a cancel.
    EXPECT_EQ(dialogs().inputBox(input), std::nullopt);

    FileDialogRequest file;
    file.kind = FileDialogKind::Save;
    file.filter = "KAVIO Backup Files (*.kvb)|*.kvb";
    EXPECT_EQ(dialogs().fileDialog(file), "/tmp/x.kvb");
    EXPECT_EQ(dialogs().fileDialog(file), std::nullopt);

    EXPECT_THAT(scripted.unanswered(), IsEmpty());
    EXPECT_EQ(scripted.pending(), 0u);
    ASSERT_EQ(scripted.messageBoxes().size(), 2u);
    EXPECT_EQ(scripted.messageBoxes()[0].buttons, unsigned(mbYes | mbNo));
    EXPECT_EQ(scripted.messageBoxes()[1].caption, "Menu Item");
    EXPECT_EQ(scripted.messageBoxes()[1].icon, MsgIcon::Information);
    ASSERT_EQ(scripted.inputBoxes().size(), 2u);
    EXPECT_TRUE(scripted.inputBoxes()[0].password);
    ASSERT_EQ(scripted.fileDialogs().size(), 2u);
    EXPECT_EQ(scripted.fileDialogs()[0].kind, FileDialogKind::Save);
}

TEST(ScriptedDialogsTest, UnexpectedRequestsAreCancelledAndNoted) {
    ScriptedDialogs scripted;
    // The box has check box text, yet an unexpected request comes back unticked as well as
    // cancelled.
    const auto answer = dialogs().messageBox(box("Error", "Unable to execute file:", mbOK, "tick"));
    EXPECT_EQ(answer.result, mrCancel);
    EXPECT_FALSE(answer.checked);
    EXPECT_EQ(dialogs().inputBox({}), std::nullopt);
    EXPECT_EQ(dialogs().fileDialog({}), std::nullopt);
    // One note per request, and each note holds the box's text.
    ASSERT_EQ(scripted.unanswered().size(), 3u);
    EXPECT_THAT(scripted.unanswered()[0], HasSubstr("Unable to execute file:"));
}

TEST(ScriptedDialogsTest, FragmentsAndChecksGuardTheirAnswer) {
    ScriptedDialogs scripted;
    scripted.answerMessageBox(mrOk, false, "Incorrect KAVIO Folder");
    // A box the answer was not meant for is cancelled; the answer waits for its own box.
    EXPECT_EQ(messageBox("Note", "Please enter a server first.", MsgIcon::Information, mbOK), mrCancel);
    ASSERT_EQ(scripted.unanswered().size(), 1u);
    EXPECT_THAT(scripted.unanswered()[0], HasSubstr("Incorrect KAVIO Folder"));
    EXPECT_EQ(messageBox("Incorrect KAVIO Folder", "The path...", MsgIcon::Error, mbOK), mrOk);

    // The fragment may stand in the text as well as in the caption.
    scripted.answerMessageBox(mrYes, false, "server first");
    EXPECT_EQ(messageBox("Note", "Please enter a server first.", MsgIcon::Information, mbYes), mrYes);

    // Predicates guard answers the way fragments do. A plain input box fails the password check
    // and is cancelled, leaving the answer for the masked box.
    scripted.answerInputBox("secret", [](const InputBoxRequest& r) { return r.password; });
    scripted.answerFileDialog("/x",
                              [](const FileDialogRequest& r) { return r.kind == FileDialogKind::Folder; });
    EXPECT_EQ(dialogs().inputBox({}), std::nullopt);
    InputBoxRequest masked;
    masked.password = true;
    EXPECT_EQ(dialogs().inputBox(masked), "secret");
    FileDialogRequest folder;
    folder.kind = FileDialogKind::Folder;
    EXPECT_EQ(dialogs().fileDialog(folder), "/x");
    // The two notes are the uncaptioned "Note" box and the plain input box.
    EXPECT_EQ(scripted.unanswered().size(), 2u);
    EXPECT_EQ(scripted.pending(), 0u);
}

TEST(ScriptedDialogsTest, AnswersFontQuestionsInOrderAndRecordsTheStartingFont) {
    ScriptedDialogs scripted;
    // Field order follows the assertions below: face, size, bold, italic, colour.
    scripted.answerFontDialog(FontChoice{"Courier", 12, true, false, 0x112233});
    scripted.answerFontDialog(std::nullopt);

    const auto first = dialogs().fontDialog({"Font", FontChoice{"Arial", 9, false, true, 0xFF0000}});
    const auto second = dialogs().fontDialog({"Font", {}});
    // The queue is empty by now, so this request is cancelled and noted.
    const auto third = dialogs().fontDialog({"Unexpected", {}});

    ASSERT_TRUE(first);
    EXPECT_EQ(first->face, "Courier");
    EXPECT_EQ(first->size, 12);
    EXPECT_TRUE(first->bold);
    EXPECT_EQ(first->color, 0x112233u);
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(third, std::nullopt);
    // Cancelled requests are recorded too, each with the font it started from.
    ASSERT_EQ(scripted.fontDialogs().size(), 3u);
    EXPECT_EQ(scripted.fontDialogs()[0].font.face, "Arial");
    EXPECT_TRUE(scripted.fontDialogs()[0].font.italic);
    EXPECT_THAT(scripted.unanswered(), ElementsAre(HasSubstr("Unexpected")));
}

TEST(ScriptedDialogsTest, PutsBackTheServiceItReplaced) {
    // Seen by who answers: dialogs() is the guard in front of the service in force.
    const auto ask = [] { return dialogs().messageBox(box("Note", "Which?")).result; };
    ::testing::internal::CaptureStderr();
    {
        // Nested instances stack: each one answers while it is innermost, and its destruction puts
        // back the outer one.
        ScriptedDialogs outer;
        outer.answerMessageBox(mrYes);
        {
            ScriptedDialogs inner;
            inner.answerMessageBox(mrNo);
            EXPECT_EQ(ask(), mrNo);
        }
        EXPECT_EQ(ask(), mrYes);
    }
    EXPECT_EQ(ask(), mrCancel) << "the stand-in again";
    ::testing::internal::GetCapturedStderr();
}

TEST(DialogServiceTest, StandInCancelsEverythingAndSaysSo) {
    // Clearing returns nullptr, which confirms no service was installed when the test began.
    ASSERT_EQ(setDialogs(nullptr), nullptr); // nothing installed
    ::testing::internal::CaptureStderr();
    const auto answer =
        dialogs().messageBox(box("Caption", "Question?\nSecond line\n", mbYes | mbNo | mbCancel, "tick"));
    EXPECT_EQ(dialogs().inputBox({}), std::nullopt);
    EXPECT_EQ(dialogs().fileDialog({}), std::nullopt);
    EXPECT_EQ(dialogs().fontDialog({}), std::nullopt);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.result, mrCancel);
    EXPECT_FALSE(answer.checked);
    EXPECT_THAT(log, HasSubstr("Question?"));
    // Four requests give four line breaks, although the box's text alone holds three.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

} // namespace
