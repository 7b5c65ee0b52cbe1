// The modal guard: a box asked inside a stretch that must not wait stops the test build, naming
// the box and the stretch; outside every stretch it is asked as usual. Tests are built only
// where the guard is on.
#include "ModalGuard.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vcl;

namespace {

constexpr const char* kStep = "the test's step";

TEST(ModalGuardTest, ScopesNestAndOutsideThemABoxIsAskedAsUsual) {
    EXPECT_EQ(noModalScope(), nullptr);
    {
        NoModalScope outer(kStep);
        {
            NoModalScope inner("an inner step");
            EXPECT_STREQ(noModalScope(), "an inner step");
        }
        EXPECT_STREQ(noModalScope(), kStep);
    }
    EXPECT_EQ(noModalScope(), nullptr);

    ScriptedDialogs scripted;
    scripted.answerMessageBox(mrOk);
    EXPECT_EQ(messageBox("Enter Room Failed", "Enter Room Failed: Wrong password", MsgIcon::Warning, mbOK),
              mrOk);
}

struct AskCase {
    const char* name;
    std::function<void()> ask;
    const char* named; // what the stop's line calls it
};

void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

class ModalGuardDeath : public ::testing::TestWithParam<AskCase> {};

TEST_P(ModalGuardDeath, EveryKindOfBoxInsideAStepStopsNamingItAndTheStep) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const AskCase& c = GetParam();
    EXPECT_DEATH(
        {
            ScriptedDialogs scripted;
            NoModalScope step(kStep);
            c.ask();
        },
        std::string(c.named) + " started inside the test's step, where nothing may wait on the user");
}

const AskCase kAsks[] = {
    {"MessageBox",
     [] { messageBox("Enter Room Failed", "Enter Room Failed: Wrong password", MsgIcon::Warning, mbOK); },
     "message box \"Enter Room Failed\""},
    // Without a caption the box is named by its first words.
    {"UncaptionedBox",
     [] { messageBox("", "Please select one room to enter.\nAnd more", MsgIcon::Warning, mbOK); },
     "message box \"Please select one room to enter. And more\""},
    {"InputBox",
     [] {
         dialogs().inputBox({"Rename", "New name:", "", false});
     },
     "input box \"Rename\""},
    {"FileDialog",
     [] {
         FileDialogRequest r;
         r.caption = "Save Message";
         dialogs().fileDialog(r);
     },
     "file dialog \"Save Message\""},
    {"FontDialog",
     [] {
         dialogs().fontDialog({"Chat Font", {}});
     },
     "font dialog \"Chat Font\""},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ModalGuardDeath, ::testing::ValuesIn(kAsks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
