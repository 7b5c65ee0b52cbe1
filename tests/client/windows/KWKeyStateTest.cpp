// The key-state watcher: lock keys, application activation, and living beside the message hook.
#include "KWKeyState.h"

#include "KeyboardState.h"
#include "QtTestEnvironment.h"
#include "VclApplication.h"
#include "VclApplicationLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Registers one Qt environment for the whole test program, so a QApplication exists for the window
// and the watchers.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using ::testing::ElementsAre;

// Records every event of a watcher under a label.
void record(TKWKeyState& watcher, std::vector<std::string>& log, const std::string& label = "") {
    // Each handler appends the label plus the event name. The log is captured by reference, so it
    // must outlive every event the watcher raises.
    watcher.OnNumLock = [&log, label](TKWKeyState*) { log.push_back(label + "NumLock"); };
    watcher.OnScrollLock = [&log, label](TKWKeyState*) { log.push_back(label + "ScrollLock"); };
    watcher.OnCapsLock = [&log, label](TKWKeyState*) { log.push_back(label + "CapsLock"); };
    watcher.OnInsert = [&log, label](TKWKeyState*) { log.push_back(label + "Insert"); };
}

// Each test gets a shown, activated window whose line edit has focus. processEvents lets the
// activation settle, so that QTest key clicks reach a focused widget.
class KeyState : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        edit->setFocus();
        QApplication::processEvents();
    }

    QWidget window;
    QLineEdit* edit = nullptr;
};

// keyClick sends a press and a release for each key, yet each lock key must log only once. Key_A
// is not watched and logs nothing.
TEST_F(KeyState, EachLockKeyRaisesItsEventOnceEvenWhenTheKeyTravelsUp) {
    TKWKeyState watcher;
    std::vector<std::string> log;
    record(watcher, log);
    for (Qt::Key key : {Qt::Key_CapsLock, Qt::Key_Insert, Qt::Key_NumLock, Qt::Key_ScrollLock, Qt::Key_A})
        QTest::keyClick(edit, key);
    EXPECT_THAT(log, ElementsAre("CapsLock", "Insert", "NumLock", "ScrollLock"));
}

// Sending ApplicationActivate to the application object raises all four events, in an order that
// differs from the key order of the test above.
TEST_F(KeyState, ActivationRaisesTheFourEventsInOrder) {
    TKWKeyState watcher;
    std::vector<std::string> log;
    record(watcher, log);
    QEvent activate(QEvent::ApplicationActivate);
    QApplication::sendEvent(qApp, &activate);
    EXPECT_THAT(log, ElementsAre("NumLock", "ScrollLock", "CapsLock", "Insert"));
}

// Each pass makes two watchers and frees one of them first, then the other. A CapsLock click must
// then reach only the live watcher, and at the end no watcher at all.
TEST_F(KeyState, WatchersFreedInEitherOrderLeaveNoFilterBehind) {
    for (bool firstGoesFirst : {true, false}) {
        std::vector<std::string> log;
        auto first = std::make_unique<TKWKeyState>();
        auto second = std::make_unique<TKWKeyState>();
        record(*first, log, "1");
        record(*second, log, "2");
        QTest::keyClick(edit, Qt::Key_CapsLock);
        EXPECT_THAT(log, ::testing::UnorderedElementsAre("1CapsLock", "2CapsLock"));
        log.clear();
        (firstGoesFirst ? first : second).reset();
        QTest::keyClick(edit, Qt::Key_CapsLock);
        EXPECT_THAT(log, ElementsAre(firstGoesFirst ? "2CapsLock" : "1CapsLock"));
        log.clear();
        (firstGoesFirst ? second : first).reset();
        QTest::keyClick(edit, Qt::Key_CapsLock);
        EXPECT_THAT(log, ::testing::IsEmpty());
    }
}

// The application's message hook records every posted message it sees and returns true. 0x401 is
// posted while two watchers exist and 0x402 after both are gone. Both must arrive, in order, each
// within five seconds.
TEST_F(KeyState, PostedMessagesStillReachTheMessageHookWhileAWatcherLives) {
    vcl::ApplicationLoop loop;
    std::vector<uint32_t> seen;
    vcl::Application::instance().OnMessage = [&](const win32::QueuedMessage& m) {
        seen.push_back(m.message);
        return true;
    };
    const win32::WindowHandle handle = loop.queue().createWindow(
        [](win32::WindowHandle, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; });
    {
        TKWKeyState watcher;
        TKWKeyState another;
        loop.queue().postMessage(handle, 0x401, 0, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 5000));
    }
    loop.queue().postMessage(handle, 0x402, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));
    EXPECT_THAT(seen, ElementsAre(0x401u, 0x402u));
    // Clearing the hook keeps later tests from calling a lambda that refers to this test's seen
    // vector.
    vcl::Application::instance().OnMessage = nullptr;
    loop.queue().destroyWindow(handle);
}

// With no keyboard service set, CapsLockOn reads false on the offscreen platform. A
// FixedKeyboardState put in place makes it true. The service that setKeyboardState returned is put
// back afterwards.
TEST(KeyboardStateService, CapsLockComesFromTheServiceInForceAndIsOffWithoutX) {
    TKWKeyState watcher;
    EXPECT_FALSE(watcher.CapsLockOn()) << "the offscreen platform has no X keyboard";
    vcl::FixedKeyboardState fixed;
    fixed.capsLock = true;
    vcl::KeyboardState* previous = vcl::setKeyboardState(&fixed);
    EXPECT_TRUE(watcher.CapsLockOn());
    vcl::setKeyboardState(previous);
}

} // namespace
