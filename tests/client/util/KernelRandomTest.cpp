// The kernel's random source may hand out fewer bytes than asked, or be interrupted by a signal;
// every byte is filled all the same, and a source that fails fails the fill.
#include "KernelRandom.h"
#include "KWStrings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

using ::testing::ElementsAre;

namespace {

// One call of the stand-in source: bytes handed out, or -1 with that errno.
struct Step {
    ssize_t result;
    int error = 0;
};

// The stand-in's script and what it was asked for; a source is a plain function, so these are
// the test's own.
std::vector<Step> script;
std::vector<std::size_t> asked;
unsigned char next = 0;

ssize_t scripted(void* buffer, std::size_t size, unsigned) {
    asked.push_back(size);
    const Step step = script.empty() ? Step{-1, EIO} : script.front();
    if (!script.empty())
        script.erase(script.begin());
    if (step.result < 0) {
        errno = step.error;
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    for (ssize_t i = 0; i < step.result; ++i)
        out[i] = ++next;
    return step.result;
}

class KernelRandomTest : public ::testing::Test {
protected:
    KernelRandomTest() {
        script.clear();
        asked.clear();
        next = 0;
    }
    KernelRandom::InForce inForce{&scripted};
};

TEST_F(KernelRandomTest, ShortReadsAndInterruptedCallsStillFillEveryByte) {
    script = {{3}, {-1, EINTR}, {2}, {5}};
    unsigned char buffer[10] = {};
    ASSERT_TRUE(KernelRandom::Fill(buffer, sizeof buffer));
    EXPECT_THAT(buffer, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(asked, ElementsAre(10u, 7u, 7u, 5u));
}

TEST_F(KernelRandomTest, AFailingSourceFailsTheFill) {
    const std::vector<std::vector<Step>> failing = {{{-1, ENOSYS}}, {{4}, {-1, EAGAIN}}, {{0}}};
    for (const auto& steps : failing) {
        script = steps;
        unsigned char buffer[8];
        EXPECT_FALSE(KernelRandom::Fill(buffer, sizeof buffer)) << steps.size() << " steps";
    }
    script = {};
    EXPECT_THROW(KWStrings::RandomString(8), std::runtime_error);
}

} // namespace
