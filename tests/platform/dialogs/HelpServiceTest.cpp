#include "HelpService.h"
#include "RecordingHelp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vcl;
using ::testing::HasSubstr;

TEST(HelpServiceTest, StandInKeepsTheLastTopicAndSaysSo) {
    ::testing::internal::CaptureStderr();
    help().showTopic("kavio.hlp", "HCI_INTRO");
    help().showTopic("kavio.hlp", "HCI_MAIN");
    // With no help viewer, the only trace a person has of the command is the log line.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("\"kavio.hlp\" topic \"HCI_INTRO\""));
    EXPECT_THAT(log, HasSubstr("\"kavio.hlp\" topic \"HCI_MAIN\""));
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
