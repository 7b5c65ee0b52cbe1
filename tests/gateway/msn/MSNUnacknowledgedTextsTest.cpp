// The texts a switchboard waits on: which answer settles which text, and what is let go.
#include "MSNUnacknowledgedTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CMessageElement text(const std::string& body, uint64_t ticket) {
    CContactElement bob(1);
    bob.setContactId("bob@example.com");
    CMessageElement m(bob, body);
    m.setTicket(ticket);
    return m;
}

} // namespace

TEST(MSNUnacknowledgedTexts, ATextIsSettledByItsOwnPartsOnly) {
    CMSNUnacknowledgedTexts texts;
    texts.add(text("long", 1), {4, 5});
    texts.add(text("short", 2), {6});

    // The short text's answer settles it alone; an answer twice, or to no part held, settles nothing.
    ASSERT_EQ(texts.answer(6, true).value().getText(), "short");
    EXPECT_FALSE(texts.answer(6, true));
    EXPECT_FALSE(texts.answer(99, false));
    // The long one needs both its parts: a repeated answer to the first does not stand for the second.
    EXPECT_FALSE(texts.answer(4, true));
    EXPECT_FALSE(texts.answer(4, true));
    ASSERT_EQ(texts.answer(5, true).value().getText(), "long");
    EXPECT_EQ(texts.size(), 0u);
}

TEST(MSNUnacknowledgedTexts, ARefusedPartSettlesItsTextAndLaterAnswersNothing) {
    CMSNUnacknowledgedTexts texts;
    texts.add(text("long", 1), {4, 5});
    ASSERT_EQ(texts.answer(5, false).value().getText(), "long");
    EXPECT_FALSE(texts.answer(4, true));
    EXPECT_EQ(texts.size(), 0u);
}

TEST(MSNUnacknowledgedTexts, SettledTextsAreLetGoAndTheRestTakenWhole) {
    CMSNUnacknowledgedTexts texts;
    for (uint64_t t = 1; t <= CMSNUnacknowledgedTexts::kLimit; ++t)
        texts.add(text("t" + std::to_string(t), t), {static_cast<int>(t)});
    EXPECT_TRUE(texts.full());
    texts.forgetIf([](const CMessageElement& m) { return m.getTicket() > 2; });
    EXPECT_FALSE(texts.full());
    const auto rest = texts.takeAll();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].getText(), "t1");
    EXPECT_EQ(rest[1].getText(), "t2");
    EXPECT_EQ(texts.size(), 0u);
    EXPECT_FALSE(texts.answer(1, true));
}
