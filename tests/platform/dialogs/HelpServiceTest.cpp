#include "HelpService.h"
#include "RecordingHelp.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(HelpServiceTest, StandInKeepsTheLastTopic) {
    help().showTopic("kavio.hlp", "HCI_INTRO");
    help().showTopic("kavio.hlp", "HCI_MAIN");
    auto* standIn = dynamic_cast<RecordingHelp*>(&help());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->requests().size(), 1u);
    EXPECT_EQ(standIn->last(), (RecordingHelp::Request{"kavio.hlp", "HCI_MAIN"}));
}

TEST(HelpServiceTest, InstalledServiceGetsEveryRequestUntilReplaced) {
    RecordingHelp recording;
    HelpService* standIn = &help();
    EXPECT_EQ(setHelp(&recording), nullptr);
    help().showTopic("a.hlp", "ONE");
    help().showTopic("a.hlp", "TWO");
    EXPECT_EQ(recording.requests(),
              (std::vector<RecordingHelp::Request>{{"a.hlp", "ONE"}, {"a.hlp", "TWO"}}));
    EXPECT_EQ(setHelp(nullptr), &recording);
    EXPECT_EQ(&help(), standIn);
}
