// The application object's end of the program.
#include "VclApplication.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// A window that only hides or frees itself when asked to close, as several of the client's do.
class KeepsItself : public QWidget {
protected:
    void closeEvent(QCloseEvent* e) override {
        ++asked;
        e->ignore();
    }

public:
    int asked = 0;
};

TEST(VclApplicationTest, TerminateEndsTheLoopEvenWhenAWindowRefusesToClose) {
    KeepsItself window;
    window.show();
    bool ended = true;
    QTimer::singleShot(0, [] { vcl::Application::instance().Terminate(); });
    // Should the loop run on, this ends it and says so.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&ended] {
        ended = false;
        QCoreApplication::exit(1);
    });
    guard.start(2000);
    EXPECT_EQ(vcl::Application::instance().Run(), 0);
    EXPECT_TRUE(ended);
    // The program's own close was already decided: no window is asked a second time.
    EXPECT_EQ(window.asked, 0);
}

// Outside the program's loop (a window closed by a test, a modal loop) there is nothing to end,
// and a loop run later still waits.
TEST(VclApplicationTest, TerminateOutsideTheProgramsLoopLeavesLaterLoopsRunning) {
    vcl::Application::instance().Terminate();
    bool fired = false;
    QEventLoop loop;
    QTimer::singleShot(20, [&] {
        fired = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(fired);
}

} // namespace
