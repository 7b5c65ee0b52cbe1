// The application loop's idle handle: a descriptor the program sets, whose readiness runs the
// idle hook while the loop otherwise sleeps; and its stop at a loop that waits inside a stretch
// that must not (tests are built only where that guard is on).
#include "VclApplicationLoop.h"
#include "ModalGuard.h"
#include "VclApplication.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

class VclApplicationLoopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0); }
    void TearDown() override {
        vcl::Application& app = vcl::Application::instance();
        app.SetIdleHandle(-1);
        app.OnIdle = nullptr;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    // Runs the loop for ms, or until quit.
    static void runFor(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void poke() const { ASSERT_EQ(::write(pipe_[1], "x", 1), 1); }
    bool drain() const {
        char buf[16];
        return ::read(pipe_[0], buf, sizeof buf) > 0;
    }

    vcl::ApplicationLoop appLoop_;
    int pipe_[2] = {-1, -1};
};

TEST_F(VclApplicationLoopTest, TheIdleHandleBecomingReadableRunsTheIdleHookOfASleepingLoop) {
    vcl::Application& app = vcl::Application::instance();
    QEventLoop loop;
    bool served = false;
    app.OnIdle = [&](bool&) {
        if (drain()) {
            served = true;
            loop.quit();
        }
    };
    app.SetIdleHandle(pipe_[0]);
    // Written from outside the loop: no event of Qt's own wakes it.
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        poke();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    writer.join();
    EXPECT_TRUE(served);
}

TEST_F(VclApplicationLoopTest, AHookThatLeavesTheHandleReadableIsAskedAgainAfterARestNotInASpin) {
    vcl::Application& app = vcl::Application::instance();
    int calls = 0;
    app.OnIdle = [&](bool&) { ++calls; };
    app.SetIdleHandle(pipe_[0]);
    poke();
    QElapsedTimer span;
    span.start();
    runFor(300);
    // A spinning loop runs the hook hundreds of thousands of times; one rest each time lets it
    // run a few times per rest. The bound grows with the time that really passed.
    const auto restMs = vcl::ApplicationLoop::kIdleRest.count();
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, 10 + 4 * span.elapsed() / restMs) << span.elapsed() << " ms";

    // Unwatched, the readable handle runs nothing more.
    app.SetIdleHandle(-1);
    runFor(20);
    calls = 0;
    runFor(300);
    EXPECT_LE(calls, 5);
}

TEST_F(VclApplicationLoopTest, AModalLoopInsideTheHookDoesNotSpinOnTheHandle) {
    vcl::Application& app = vcl::Application::instance();
    int inner = 0;
    bool nested = false;
    app.OnIdle = [&](bool&) {
        if (nested) {
            ++inner; // a hook busy further up serves nothing
            return;
        }
        if (!drain())
            return;
        nested = true;
        poke(); // due again while the hook is busy
        runFor(300);
        nested = false;
        drain();
    };
    app.SetIdleHandle(pipe_[0]);
    poke();
    runFor(500);
    EXPECT_LE(inner, 50) << "the inner loop turned only for its own events";
}

// A loop that only looks at what is due, and waits for nothing, is no wait.
TEST_F(VclApplicationLoopTest, EventsServedWithoutWaitingInsideAStepAreNoStop) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    vcl::NoModalScope step("the test's step");
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

struct WaitCase {
    const char* name;
    std::function<void()> run; // runs a loop that waits 50 ms
    const char* named;         // what the stop's line calls it
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class VclApplicationLoopDeath : public VclApplicationLoopTest,
                                public ::testing::WithParamInterface<WaitCase> {};

TEST_P(VclApplicationLoopDeath, ALoopThatWaitsInsideAStepStopsNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const WaitCase& c = GetParam();
    EXPECT_DEATH(
        {
            vcl::NoModalScope step("the test's step");
            c.run();
        },
        std::string(c.named) + " started inside the test's step, where nothing may wait on the user");
}

const WaitCase kWaits[] = {
    {"EventLoop",
     [] {
         QEventLoop loop;
         QTimer::singleShot(50, &loop, &QEventLoop::quit);
         loop.exec();
     },
     "an event loop"},
    {"ModalDialog",
     [] {
         QDialog dialog;
         dialog.setWindowTitle("Room Password");
         QTimer::singleShot(50, &dialog, &QDialog::reject);
         dialog.exec();
     },
     "the loop of the modal window QDialog \"Room Password\""},
    {"Menu",
     [] {
         QMenu menu;
         menu.addAction("Call");
         QTimer::singleShot(50, &menu, &QMenu::close);
         menu.exec(QPoint(10, 10));
     },
     "the loop of the popup QMenu"},
};

INSTANTIATE_TEST_SUITE_P(Loops, VclApplicationLoopDeath, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
