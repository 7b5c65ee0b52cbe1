#include "kavioPromptQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

TEST(PromptQueue, AsksInOrderOnlyWhenRunAndOnePerKeyWhileItWaits) {
    TkavioPromptQueue q;
    int scheduled = 0;
    q.OnPosted = [&] { ++scheduled; };
    std::vector<std::string> asked;
    auto ask = [&](std::string what) { return [&asked, what] { asked.push_back(what); }; };

    EXPECT_TRUE(q.Post(ask("a"), "user a"));
    EXPECT_TRUE(q.Post(ask("b")));
    EXPECT_FALSE(q.Post(ask("a again"), "user a"));
    EXPECT_FALSE(q.Post(nullptr));
    // One scheduling for the spell: the queue was idle only at the first post.
    EXPECT_EQ(scheduled, 1);
    EXPECT_TRUE(q.Waiting("user a"));
    EXPECT_TRUE(asked.empty());

    q.Run();
    EXPECT_THAT(asked, ElementsAre("a", "b"));
    EXPECT_TRUE(q.Empty());
    // Asked, the key is free: the next request is a new question, and a new spell.
    EXPECT_FALSE(q.Waiting("user a"));
    EXPECT_TRUE(q.Post(ask("a later"), "user a"));
    EXPECT_EQ(scheduled, 2);
}

// A box runs a loop of its own, in which the loop may try to ask again: that waits for the box,
// and what comes meanwhile is asked after it, in the same run.
TEST(PromptQueue, ARunInsideAnAskReturnsAndWhatCameMeanwhileFollowsIt) {
    TkavioPromptQueue q;
    int scheduled = 0;
    q.OnPosted = [&] { ++scheduled; };
    std::vector<std::string> asked;
    q.Post(
        [&] {
            asked.push_back("first, open");
            EXPECT_FALSE(q.Post([] {}, "user a")) << "a key stays taken while its box is open";
            q.Post([&] { asked.push_back("second"); });
            q.Run();
            asked.push_back("first, closed");
        },
        "user a");
    q.Run();
    EXPECT_THAT(asked, ElementsAre("first, open", "first, closed", "second"));
    EXPECT_EQ(scheduled, 1) << "the running queue takes the late post itself";
}

TEST(PromptQueue, AnAskThatThrowsKeepsNeitherTheOthersNorItsKey) {
    TkavioPromptQueue q;
    std::vector<std::string> asked;
    q.Post([] { throw std::runtime_error("box"); }, "user a");
    q.Post([] { throw 7; });
    q.Post([&] { asked.push_back("after"); });
    EXPECT_NO_THROW(q.Run());
    EXPECT_THAT(asked, ElementsAre("after"));
    EXPECT_FALSE(q.Waiting("user a"));
    // The queue runs again after the throws.
    q.Post([&] { asked.push_back("next"); });
    q.Run();
    EXPECT_THAT(asked, ElementsAre("after", "next"));
}

} // namespace
