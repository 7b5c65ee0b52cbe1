/*
 * Tests the loop's message hook, a function that sees each posted message before dispatch and
 * returns true to keep it from its window. The fixture's window records each message it gets in
 * dispatched, and the hooks record what they see in seen.
 */
#include "EventLoop.h"
#include "StaticResolver.h"
#include "VirtualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using ::testing::IsEmpty;

using namespace win32;

namespace {

struct Hooked : ::testing::Test {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    EventLoop loop{clock, std::make_shared<StaticResolver>()};
    std::vector<uint32_t> dispatched;
    std::vector<QueuedMessage> seen;
    WindowHandle window = loop.createWindow([this](WindowHandle, uint32_t m, uintptr_t, intptr_t) {
        dispatched.push_back(m);
        return intptr_t{0};
    });
};

TEST_F(Hooked, SeesEveryPostedMessageBeforeItsWindowAndMayKeepItFromIt) {
    // Moves the clock first so the time stamp checked below is a real tick rather than a start
    // value.
    clock->advance(1234);
    loop.setMessageHook([this](const QueuedMessage& m) {
        seen.push_back(m);
        return m.message == 0x402; // handled: the window never gets it
    });
    loop.postMessage(window, 0x401, 7, -8);
    loop.postMessage(window, 0x402, 0, 0);
    loop.postMessage(window, 0x403, 0, 0);
    loop.processEvents(0);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].window, window);
    EXPECT_EQ(seen[0].message, 0x401u);
    EXPECT_EQ(seen[0].wParam, 7u);
    EXPECT_EQ(seen[0].lParam, -8);
    EXPECT_EQ(seen[0].time, clock->tickMs());
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{0x401, 0x403}));
}

TEST_F(Hooked, SentMessagesAndMessagesOfGoneWindowsDoNotPassIt) {
    loop.setMessageHook([this](const QueuedMessage& m) {
        seen.push_back(m);
        return false;
    });
    // A sent message goes straight to its window, bypassing the hook, and the message posted to
    // gone is dropped once gone is destroyed, before any hook sees it.
    loop.sendMessage(window, 0x401, 0, 0);
    WindowHandle gone =
        loop.createWindow([](WindowHandle, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; });
    loop.postMessage(gone, 0x402, 0, 0);
    loop.destroyWindow(gone);
    loop.processEvents(0);
    EXPECT_THAT(seen, IsEmpty());
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{0x401}));
}

TEST_F(Hooked, AHookMayRemoveItselfAndAnEmptyHookDispatchesAll) {
    loop.setMessageHook([this](const QueuedMessage& m) {
        seen.push_back(m);
        // Clearing the hook from inside it holds for the next message, so 0x402 is dispatched
        // without passing any hook.
        loop.setMessageHook(nullptr);
        return true;
    });
    loop.postMessage(window, 0x401, 0, 0);
    loop.postMessage(window, 0x402, 0, 0);
    loop.processEvents(0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{0x402}));
}

} // namespace
