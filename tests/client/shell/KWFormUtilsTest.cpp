/*
 * Tests for KWFormUtils: placing forms on a monitor's work area, saving their edges to
 * forminfo.ini and restoring them, all through fake ScreenProvider classes that report fixed
 * monitors and, in some tests, window frames. Each fixture test names two widgets, makes one the
 * application's main form so that work areas follow its monitor, and clears that again in
 * TearDown. Stored entries live in a section named after the form plus "Position", with the keys
 * Left, Top, Right, Bottom and State, which the helpers write and read directly to set up or check
 * a case.
 */
#include "KWFormUtils.h"

#include "KWIni.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"
#include "VclApplication.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using FormPlacement::Point;
using FormPlacement::Rect;

namespace {

// Two monitors side by side; the right one is taller and has no panel at its top.
class TwoMonitors : public ScreenProvider {
public:
    std::vector<Monitor> monitors() const override { return list; }
    std::size_t primaryIndex() const override { return primary; }

    // Each entry pairs a monitor's bounds with its work area: the left one loses 40 pixels to a
    // panel at its top (984 high), and the right one, at x 1280, has 1160 of its 1200 rows free.
    std::vector<Monitor> list{{QRect(0, 0, 1280, 1024), QRect(0, 40, 1280, 984)},
                              {QRect(1280, 0, 1920, 1200), QRect(1280, 0, 1920, 1160)}};
    // Index into list; tests set it to 1 to check the fallback to the primary monitor.
    std::size_t primary = 0;
};

// The same monitors, with a window system that draws a title bar and borders.
class FramedMonitors : public TwoMonitors {
public:
    // The same margins for every widget, shown or not, so placements can be checked without
    // showing anything.
    std::optional<QMargins> reportedFrame(const QWidget*) const override { return QMargins(8, 30, 8, 8); }
};

// A window manager that frames a window only once it is shown, as a real one does.
class FramedWhenShown : public TwoMonitors {
public:
    std::optional<QMargins> reportedFrame(const QWidget* w) const override {
        return w->isVisible() ? std::optional<QMargins>(QMargins(8, 30, 8, 8)) : std::nullopt;
    }
};

// Registers one QApplication for the whole test program; the pointer is kept only so that the
// registration runs during static initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

class KWFormUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object name chooses the stored section, so save("frmDialog", ...) feeds restores of
        // this widget.
        main.setObjectName("frmKAV2Main");
        main.setGeometry(100, 100, 400, 300); // on the left monitor
        dialog.setObjectName("frmDialog");
        dialog.setGeometry(10, 50, 300, 200);
        // Cleared again in TearDown, so the application keeps no pointer to main once the
        // fixture's widgets are destroyed.
        vcl::Application::instance().setMainForm(&main);
    }
    void TearDown() override { vcl::Application::instance().setMainForm(nullptr); }

    // Right and Bottom are edges, not sizes: a width is Right minus Left, so 20 and 30 give 10.
    void save(const std::string& name, int left, int top, int right, int bottom, int state = 0) {
        const std::string file = home.app().file("forminfo.ini");
        const std::string section = name + "Position";
        KWIni::WriteInteger(file, section, "Left", left);
        KWIni::WriteInteger(file, section, "Top", top);
        KWIni::WriteInteger(file, section, "Right", right);
        KWIni::WriteInteger(file, section, "Bottom", bottom);
        KWIni::WriteInteger(file, section, "State", state);
    }
    int stored(const std::string& name, const std::string& key) {
        // -99 marks a key that was never written, which no test stores.
        return KWIni::ReadInteger(home.app().file("forminfo.ini"), name + "Position", key, -99);
    }

    kavio::test::TempHome home;
    TwoMonitors screens;
    QWidget main;
    QWidget dialog;
};

// With a 1280 x 1024 area and a 300 x 200 form the centre is (590, 462); each slot adds 30 to
// both. Slot 14 would put the top at 882, past the last top edge 874, so 882 - 50 = 832 wraps
// modulo 825 to 7, giving 57; in slot 17 the left edge 1100 wraps likewise: 1000 modulo 981 is 19,
// giving 119.
TEST(KWFormUtilsPlaces, CascadedFormsStepFromTheCentreAndStartAgainAtTheEdgeTheyWouldLeave) {
    const Rect wa{100, 50, 1380, 1074}; // 1280 x 1024: room for 981 left edges and 825 top edges
    EXPECT_EQ(KWFormUtils::CascadeSlot(wa, 300, 200, 30, 0), FormPlacement::CenterForm(wa, 300, 200));
    EXPECT_EQ(KWFormUtils::CascadeSlot(wa, 300, 200, 30, 1), (Point{620, 492}));
    EXPECT_EQ(KWFormUtils::CascadeSlot(wa, 300, 200, 30, 13), (Point{980, 852}));
    EXPECT_EQ(KWFormUtils::CascadeSlot(wa, 300, 200, 30, 14), (Point{1010, 57}))
        << "the bottom is left: from the top again";
    EXPECT_EQ(KWFormUtils::CascadeSlot(wa, 300, 200, 30, 17), (Point{119, 147})) << "and the right side too";
    // Wider than the work area: at its left edge, still stepping down.
    EXPECT_EQ(KWFormUtils::CascadeSlot(wa, 1300, 200, 30, 2), (Point{100, 522}));
    // Nine at once on a small screen, each at a place of its own inside it.
    const Rect small{0, 0, 800, 600};
    std::vector<Point> seen;
    // Slots 0 to 8 must each be inside the 800 x 600 area and differ from every earlier slot.
    for (int slot = 0; slot < 9; ++slot) {
        const Point p = KWFormUtils::CascadeSlot(small, 400, 250, 30, slot);
        EXPECT_GE(p.X, 0);
        EXPECT_GE(p.Y, 0);
        EXPECT_LE(p.X + 400, 800);
        EXPECT_LE(p.Y + 250, 600);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), p), 0) << slot;
        seen.push_back(p);
    }
    // Steps past any screen neither overflow nor leave the work area.
    EXPECT_EQ(KWFormUtils::CascadeSlot({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MIN, 0, INT_MAX, INT_MAX).Y,
              0);
}

TEST_F(KWFormUtilsTest, WorkAreaFollowsTheMainWindow) {
    // Main sits at (100, 100) on the left monitor, so its work area is returned, as left, top,
    // right and bottom edges.
    EXPECT_EQ(KWFormUtils::GetWorkArea(screens), (Rect{0, 40, 1280, 1024}));
    main.setGeometry(1500, 100, 400, 300);
    EXPECT_EQ(KWFormUtils::GetWorkArea(screens), (Rect{1280, 0, 3200, 1160}));

    // No main window: the monitor at (1,1), else the primary one.
    vcl::Application::instance().setMainForm(nullptr);
    EXPECT_EQ(KWFormUtils::GetWorkArea(screens), (Rect{0, 40, 1280, 1024}));
    // Moves the left monitor down so the point (1, 1) lies on no monitor, which leaves only the
    // primary one.
    screens.list[0].Bounds.moveTo(0, 10);
    screens.primary = 1;
    EXPECT_EQ(KWFormUtils::GetWorkArea(screens), (Rect{1280, 0, 3200, 1160}));
}

TEST_F(KWFormUtilsTest, PlacementsUseTheMainWindowsMonitor) {
    main.setGeometry(1500, 100, 400, 300);
    // Main is on the right monitor, whose work area starts at (1280, 0) and is 1920 x 1160.
    KWFormUtils::PlaceTopLeft(&dialog, screens);
    EXPECT_EQ(dialog.geometry(), QRect(1280, 0, 300, 200));
    KWFormUtils::PlaceBottomRight(&dialog, screens);
    // 1280 + 1920 - 300 = 2900 and 1160 - 200 = 960.
    EXPECT_EQ(dialog.geometry(), QRect(2900, 960, 300, 200));
    KWFormUtils::CenterForm(&dialog, screens);
    // 1280 + (1920 - 300) / 2 = 2090 and (1160 - 200) / 2 = 480.
    EXPECT_EQ(dialog.geometry(), QRect(2090, 480, 300, 200));

    QWidget other;
    other.setGeometry(200, 200, 100, 100); // left monitor
    KWFormUtils::CenterFormOnMonitorOf(&dialog, &other, screens);
    // Centred on the left work area: (1280 - 300) / 2 = 490 and 40 + (984 - 200) / 2 = 432.
    EXPECT_EQ(dialog.geometry(), QRect(490, 432, 300, 200));
}

TEST_F(KWFormUtilsTest, NothingStoredLeavesTheFormAlone) {
    // An empty forminfo.ini yields false and leaves the geometry untouched.
    EXPECT_FALSE(KWFormUtils::RestoreFormPosition(&dialog, false, false, screens));
    EXPECT_EQ(dialog.geometry(), QRect(10, 50, 300, 200));
}

TEST_F(KWFormUtilsTest, MainWindowReturnsToTheMonitorItWasSavedOn) {
    save("frmKAV2Main", 1500, 100, 1900, 400);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&main, true, true, screens));
    EXPECT_EQ(main.geometry(), QRect(1500, 100, 400, 300));
}

TEST_F(KWFormUtilsTest, OtherFormsFollowTheMainWindowsMonitor) {
    save("frmDialog", 1500, 100, 1900, 400);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, true, false, screens));
    // Main is on the left monitor, so the saved 400-wide rectangle moves left until it ends at
    // 1280: 880, keeping its top of 100.
    EXPECT_EQ(dialog.geometry(), QRect(880, 100, 400, 300));

    main.setGeometry(1500, 100, 400, 300);
    save("frmDialog", 100, 10, 500, 310);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, true, false, screens));
    // Now main is on the right monitor: the saved left edge 100 is pulled to that work area's left
    // edge 1280, and the top 10 lies inside it.
    EXPECT_EQ(dialog.geometry(), QRect(1280, 10, 400, 300));
}

TEST_F(KWFormUtilsTest, SavedOnAMissingMonitorFallsBackToTheMainWindowsMonitor) {
    save("frmKAV2Main", 3500, 100, 3900, 400);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&main, true, true, screens));
    // Saved at x 3500, beyond both monitors; it lands on main's left monitor, ending at its right
    // edge.
    EXPECT_EQ(main.geometry(), QRect(880, 100, 400, 300));
}

TEST_F(KWFormUtilsTest, SizeRuleAndState) {
    save("frmDialog", 20, 60, 30, 171, 3); // 10 wide (ignored), 111 high
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, false, false, screens));
    // The saved width of 10 is not applied, so the width stays 300, while the height 111 is.
    EXPECT_EQ(dialog.geometry(), QRect(20, 60, 300, 111));
    EXPECT_EQ(dialog.windowState(), Qt::WindowNoState); // State 3 leaves it as it was

    save("frmDialog", 20, 60, 31, 170, 2); // 11 wide, 110 high
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, false, false, screens));
    // A width of 11 is applied, and State 2 minimizes.
    EXPECT_EQ(dialog.geometry(), QRect(20, 60, 11, 110));
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMinimized);

    save("frmDialog", 20, 60, 31, 170, 0);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, true, true, screens));
    // With the first flag true the stored state 0 is not applied, so the minimize from the last
    // restore stays.
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMinimized); // skip state
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, false, true, screens));
    EXPECT_EQ(dialog.windowState(), Qt::WindowNoState);
}

TEST_F(KWFormUtilsTest, SavingAMaximizedWindowStoresItsNormalEdges) {
    dialog.setGeometry(200, 150, 300, 200);
    dialog.show();
    dialog.setWindowState(Qt::WindowMaximized);
    // Lets the maximize take effect before the geometry is checked.
    QApplication::processEvents();
    ASSERT_NE(dialog.geometry(), QRect(200, 150, 300, 200));

    KWFormUtils::SaveFormPosition(&dialog);
    // The edges are the frame's, around the normal client area.
    const QMargins m = dialog.windowHandle()->frameMargins();
    // State 1 marks the maximized save; the edges are those of the normal geometry 200, 150, 300 x
    // 200 plus the frame margins.
    EXPECT_EQ(stored("frmDialog", "State"), 1);
    EXPECT_EQ(stored("frmDialog", "Left"), 200 - m.left());
    EXPECT_EQ(stored("frmDialog", "Top"), 150 - m.top());
    EXPECT_EQ(stored("frmDialog", "Right"), 500 + m.right());
    EXPECT_EQ(stored("frmDialog", "Bottom"), 350 + m.bottom());
    // Saving ends the maximize, so the next save at 204 stores State 0.
    EXPECT_FALSE(dialog.windowState() & Qt::WindowMaximized);

    KWFormUtils::SaveFormPosition(&dialog);
    EXPECT_EQ(stored("frmDialog", "State"), 0);
}

TEST_F(KWFormUtilsTest, FormsSharingANameShareOneEntryAndTheLastSaveWins) {
    QWidget first, second, third;
    first.setGeometry(100, 100, 300, 200);
    second.setGeometry(400, 300, 350, 250);
    KWFormUtils::SaveFormPositionAs(&first, "MessageComposer");
    KWFormUtils::SaveFormPositionAs(&second, "MessageComposer");

    // Only the last save under a shared name is kept, so third gets second's rectangle.
    ASSERT_TRUE(KWFormUtils::RestoreFormPositionAs(&third, "MessageComposer", true, false, screens));
    EXPECT_EQ(third.geometry(), QRect(400, 300, 350, 250));
}

} // namespace

namespace {

class KWFormUtilsFramed : public KWFormUtilsTest {
protected:
    FramedMonitors framed;
};

TEST_F(KWFormUtilsFramed, PlacementsPutTheFrameNotTheClientAreaOnTheWorkArea) {
    KWFormUtils::PlaceTopLeft(&dialog, framed);
    // The client area starts after the 8-pixel left border and the 30-pixel title bar, under the
    // 40-pixel panel.
    EXPECT_EQ(dialog.geometry(), QRect(8, 40 + 30, 300, 200)) << "the title bar lies inside the work area";
    KWFormUtils::PlaceBottomRight(&dialog, framed);
    // Right border of 8 ends on the work area's right edge 1280; the bottom does likewise at 1024.
    EXPECT_EQ(dialog.geometry().right() + 1 + 8, 1280);
    EXPECT_EQ(dialog.geometry().bottom() + 1 + 8, 1024);
}

TEST_F(KWFormUtilsFramed, SavedEdgesAreTheFramesAndComeBackTheSame) {
    dialog.setGeometry(108, 130, 300, 200);
    KWFormUtils::SaveFormPosition(&dialog, framed);
    // Frame edges: 108 - 8 = 100, 130 - 30 = 100, 108 + 300 + 8 = 416 and 130 + 200 + 8 = 338.
    EXPECT_EQ(stored("frmDialog", "Left"), 100);
    EXPECT_EQ(stored("frmDialog", "Top"), 100);
    EXPECT_EQ(stored("frmDialog", "Right"), 416);
    EXPECT_EQ(stored("frmDialog", "Bottom"), 338);

    dialog.setGeometry(500, 500, 50, 50);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, true, false, framed));
    EXPECT_EQ(dialog.geometry(), QRect(108, 130, 300, 200));
}

TEST_F(KWFormUtilsFramed, ARestoredFramePastTheRightEdgeEndsOnIt) {
    save("frmDialog", 1500, 100, 1816, 338);
    ASSERT_TRUE(KWFormUtils::RestoreFormPosition(&dialog, true, false, framed));
    // The 316-wide frame is moved to end at 1280, so it starts at 964 and the client at 972; the
    // top stays 100 plus the title bar.
    EXPECT_EQ(dialog.geometry(), QRect(1280 - 316 + 8, 100 + 30, 300, 200));
}

TEST_F(KWFormUtilsFramed, AWindowFramedOnlyWhenShownComesBackToTheSamePlaceStartAfterStart) {
    FramedWhenShown wm;
    main.show(); // framed: its frame stands for the one the next window will get
    const QRect area(0, 40, 1280, 984);
    std::vector<std::vector<int>> stored_;
    for (int start = 0; start < 3; ++start) {
        QWidget form;
        form.setObjectName("frmDirectory");
        form.resize(700, 900); // as tall as a work area holds with its frame
        // Only the first start finds nothing stored and places the form itself; later starts
        // restore the previous save.
        if (!KWFormUtils::RestoreFormPosition(&form, true, false, wm))
            KWFormUtils::PlaceBottomLeft(&form, wm);
        form.show();
        // The frame is derived from the client geometry and the margins the fake reports once
        // shown.
        const QRect frame = form.geometry().marginsAdded(QMargins(8, 30, 8, 8));
        EXPECT_TRUE(area.contains(frame)) << "start " << start << ": the whole frame is on the screen";
        KWFormUtils::SaveFormPosition(&form, wm);
        stored_.push_back({stored("frmDirectory", "Left"), stored("frmDirectory", "Top"),
                           stored("frmDirectory", "Right"), stored("frmDirectory", "Bottom")});
    }
    // 900 + 30 + 8 = 938 rows stand on the work area's bottom at 1024; 700 + 16 = 716 wide from
    // the left edge.
    EXPECT_EQ(stored_[0], (std::vector<int>{0, 1024 - 938, 716, 1024}));
    EXPECT_EQ(stored_[1], stored_[0]);
    EXPECT_EQ(stored_[2], stored_[0]);
}

// A window manager whose frames differ: the main window, of fixed size, has no resize handle at
// its bottom; every other window gets one, and its frame only once it is shown.
class FramesDiffer : public TwoMonitors {
public:
    // The fixed window's bottom border is 1 pixel, every other window's 5, so a frame borrowed
    // from main is 4 pixels short at the bottom.
    static constexpr QMargins Fixed{1, 20, 1, 1};
    static constexpr QMargins Sizable{1, 20, 1, 5};
    // Keeps a reference only: the widget must outlive this object.
    explicit FramesDiffer(const QWidget& fixed) : fixed_(fixed) {}
    std::optional<QMargins> reportedFrame(const QWidget* w) const override {
        if (!w->isVisible())
            return std::nullopt;
        return w == &fixed_ ? Fixed : Sizable;
    }

private:
    const QWidget& fixed_;
};

TEST_F(KWFormUtilsTest, AWindowPlacedByABorrowedFrameKeepsItsPlaceOverTenStarts) {
    FramesDiffer wm(main);
    main.show(); // its frame is the one the next window borrows
    const QRect area(0, 40, 1280, 984);
    std::vector<int> first;
    for (int start = 0; start < 10; ++start) {
        // Labels each failure with the start it belongs to.
        SCOPED_TRACE("start " + std::to_string(start));
        QWidget form;
        form.setObjectName("frmDirectory");
        // The fake draws the frame; the offscreen platform's own would move the window at its show.
        form.setWindowFlag(Qt::FramelessWindowHint);
        form.resize(720, 440);
        if (!KWFormUtils::RestoreFormPosition(&form, true, false, wm))
            KWFormUtils::PlaceBottomLeft(&form, wm);
        form.show();
        // Framed: the placement runs again from the event loop, with the window's own frame.
        QCoreApplication::processEvents();
        const QRect frame = form.geometry().marginsAdded(FramesDiffer::Sizable);
        // After the second placement with its own 5-pixel bottom border, the frame still ends on
        // the bottom edge.
        EXPECT_EQ(frame.bottom() + 1, area.bottom() + 1) << "the frame stands on the work area's bottom";
        EXPECT_EQ(form.size(), QSize(720, 440));
        KWFormUtils::SaveFormPosition(&form, wm);
        const std::vector<int> edges{stored("frmDirectory", "Left"), stored("frmDirectory", "Top"),
                                     stored("frmDirectory", "Right"), stored("frmDirectory", "Bottom")};
        // The first start's edges are the reference every later start must repeat.
        if (first.empty())
            first = edges;
        EXPECT_EQ(edges, first);
    }
    // 440 + 20 + 5 = 465 rows up from 1024, and 720 + 1 + 1 = 722 wide.
    EXPECT_EQ(first, (std::vector<int>{0, 1024 - 465, 722, 1024}));
}

TEST_F(KWFormUtilsTest, ADialogIsCentredByTheSizeItWillBeShownWith) {
    QWidget form;
    form.setObjectName("frmCreateRoom");
    auto* layout = new QVBoxLayout(&form);
    auto* body = new QWidget(&form);
    body->setMinimumSize(400, 300);
    layout->addWidget(body);
    KWFormUtils::CenterForm(&form, screens);
    // The size CenterForm chose, taken before showing, includes the layout's minimum of 400 x 300.
    const QSize shown = form.size();
    EXPECT_GE(shown.width(), 400);
    EXPECT_NEAR(form.geometry().center().x(), 640, 1);
    // The left work area's centre: 640 across, and 40 + 984 / 2 = 532 down.
    EXPECT_NEAR(form.geometry().center().y(), 40 + 984 / 2, 1);
    form.show();
    EXPECT_EQ(form.size(), shown) << "showing keeps the size it was centred with";
}

} // namespace
