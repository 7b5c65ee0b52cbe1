/*
 * Drives TKAV2VideoMan with two monitors from FakeScreens and a real 800 x 200 Qt main window. In
 * conference mode, the tests check that each new video window moves to the tile its KavioVideoGrid
 * hands out and that closing the channel frees that tile. They also check that lookup, frame
 * routing, captions and docking reach the right window. Expected positions come from tile(), which
 * repeats the grid's arithmetic using the main window's actual frame, so the checks hold for
 * whatever border the platform draws.
 */
#include "KavioVideoMan.h"
#include "QtTestEnvironment.h"
#include "VideoWindowForm.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Reports the Monitors vector as set, and always names the first monitor as primary.
class FakeScreens : public ScreenProvider {
public:
    std::vector<Monitor> Monitors;
    std::vector<Monitor> monitors() const override { return Monitors; }
    std::size_t primaryIndex() const override { return 0; }
};

class KavioVideoManTest : public ::testing::Test {
protected:
    KavioVideoManTest() {
        // A 1024 x 768 monitor whose panel takes the last 28 lines, and a second one to its right.
        screens_.Monitors = {{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 740)},
                             {QRect(1024, 0, 1280, 1024), QRect(1024, 0, 1280, 1024)}};
        // The main window is shown so that its frame geometry includes the platform border, which
        // tile() reads.
        main_.setGeometry(0, 0, 800, 200);
        main_.show();
    }

    std::unique_ptr<TKAV2VideoMan> make() {
        // The manager receives the screens and a function that returns the fixture's main window.
        // The no-main-window test passes a function returning null instead.
        return std::make_unique<TKAV2VideoMan>(screens_, [this] { return &main_; });
    }

    // Outer top-left corners of the windows, in list order.
    static std::vector<QPoint> places(const TKAV2VideoMan& man) {
        std::vector<QPoint> out;
        for (const auto& w : man.Windows())
            out.push_back(w->frameGeometry().topLeft());
        return out;
    }

    std::vector<int> firstRow(const TKAV2VideoMan& man, int count) {
        std::vector<int> cells;
        for (int col = 0; col < count; ++col)
            cells.push_back(man.Grid().Cell(0, col));
        return cells;
    }

    // The tile's outer corner as the grid places it, from the main window's real border.
    QPoint tile(int row, int col) const {
        // Frame size minus client size is the platform border. Adding it to the 160 x 120 client
        // gives the tile's outer size, as the grid computes it.
        const int cellW = main_.frameGeometry().width() - main_.width() + 160;
        const int cellH = main_.frameGeometry().height() - main_.height() + 120;
        // Rows start at the main window's frame height because that window sits at y 0. Columns
        // start at x 0, the work area's left edge.
        return {cellW * col, main_.frameGeometry().height() + cellH * row};
    }

    FakeScreens screens_;
    QWidget main_;
};

constexpr int Free = KavioVideoGrid::FreeTile;

} // namespace

TEST_F(KavioVideoManTest, InARoomEachStreamTakesTheFirstFreeTileBelowTheMainWindow) {
    auto man = make();
    man->SetConferenceMode(true);
    // Six columns need a tile no wider than 1024 / 6, about 170. That holds while the border adds
    // at most 10 to the 160 client width.
    ASSERT_EQ(man->Grid().Cols(), 6) << "1024 holds six tiles whatever border the platform draws";
    for (int chan = 0; chan < 7; ++chan)
        man->CreateVideoWindow(100 + chan, chan, true);

    ASSERT_EQ(man->Windows().size(), 7u);
    const auto at = places(*man);
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(at[col], tile(0, col)) << col;
    EXPECT_EQ(at[6], tile(1, 0));
    for (const auto& w : man->Windows()) {
        EXPECT_TRUE(w->isVisible());
        // The client size stays 160 x 120; only the outer corner moves onto the tile.
        EXPECT_EQ(w->size(), QSize(160, 120));
    }
    EXPECT_EQ(man->Windows()[0]->ChanId, 0);
    EXPECT_EQ(man->Windows()[0]->UIId, 100);
    EXPECT_EQ(man->Grid().Cell(0, 0), 0) << "channel 0 holds its tile";
    EXPECT_EQ(man->Grid().Cell(0, 1), 1);
}

TEST_F(KavioVideoManTest, AnEndedChannelFreesItsWindowAndOneTileWhichTheNextStreamTakes) {
    auto man = make();
    man->SetConferenceMode(true);
    for (int chan : {0, 1, 2})
        man->CreateVideoWindow(10 + chan, chan, true);

    // Closing channel 1 in conference mode deletes its window and frees its tile, column 1.
    man->CloseChannelWindow(1, true);
    ASSERT_EQ(man->Windows().size(), 2u);
    EXPECT_EQ(man->FindVideoWindow(TKAV2VideoMan::fmChannel, 1), nullptr);
    EXPECT_EQ(firstRow(*man, 4), (std::vector<int>{0, Free, 2, Free}));

    // Channel 7's new window takes the freed column 1 ahead of column 3, and it is appended last
    // in the window list.
    man->CreateVideoWindow(20, 7, true);
    EXPECT_EQ(places(*man).back(), tile(0, 1));
    EXPECT_EQ(firstRow(*man, 4), (std::vector<int>{0, 7, 2, Free}));
}

TEST_F(KavioVideoManTest, ClosingAChannelWithNoWindowChangesNothing) {
    auto man = make();
    man->SetConferenceMode(true);
    man->CreateVideoWindow(10, 0, true);
    man->CreateVideoWindow(11, 4, true);
    // Closing channel 9, which has no window, removes neither a window nor a tile, whether or not
    // it is a conference close.
    for (bool conference : {true, false}) {
        man->CloseChannelWindow(9, conference);
        EXPECT_EQ(man->Windows().size(), 2u);
        EXPECT_EQ(firstRow(*man, 3), (std::vector<int>{0, 4, Free}));
    }
}

TEST_F(KavioVideoManTest, OutsideARoomWindowsAreNotTiledAndTheGridIsKept) {
    auto man = make();
    man->SetConferenceMode(true);
    man->CreateVideoWindow(10, 3, true);
    // Leaving conference mode keeps channel 3's tile taken in the grid.
    man->SetConferenceMode(false);

    // A window created outside a room takes no tile.
    man->CreateVideoWindow(11, 5, false);
    EXPECT_EQ(firstRow(*man, 2), (std::vector<int>{3, Free}));
    // Closing channel 3 outside a room deletes its window but leaves its tile taken.
    man->CloseChannelWindow(3, false);
    EXPECT_EQ(firstRow(*man, 2), (std::vector<int>{3, Free})) << "the tile is freed only in a room";
    EXPECT_EQ(man->Windows().size(), 1u);
}

TEST_F(KavioVideoManTest, WithoutAMainWindowNothingIsTiled) {
    // The main-window function returns null, so the grid is never laid out and has 0 columns. The
    // window is still created and shown, just not placed on a tile.
    TKAV2VideoMan man(screens_, [] { return nullptr; });
    man.SetConferenceMode(true);
    man.CreateVideoWindow(10, 0, true);
    EXPECT_EQ(man.Grid().Cols(), 0);
    ASSERT_EQ(man.Windows().size(), 1u);
    EXPECT_TRUE(man.Windows()[0]->isVisible());
}

TEST_F(KavioVideoManTest, FindsWindowsByChannelOrByUiId) {
    auto man = make();
    man->CreateVideoWindow(5, 0, false);
    // UI id and channel are swapped between the two windows, so each lookup proves which field it
    // compares.
    man->CreateVideoWindow(0, 5, false);
    const TfrmVideoWindow* first = man->Windows()[0].get();
    const TfrmVideoWindow* second = man->Windows()[1].get();
    EXPECT_EQ(man->FindVideoWindow(TKAV2VideoMan::fmChannel, 0), first);
    EXPECT_EQ(man->FindVideoWindow(TKAV2VideoMan::fmUIId, 0), second);
    EXPECT_EQ(man->FindVideoWindow(TKAV2VideoMan::fmChannel, 5), second);
    EXPECT_EQ(man->FindVideoWindow(TKAV2VideoMan::fmUIId, 5), first);
    EXPECT_EQ(man->FindVideoWindow(TKAV2VideoMan::fmUIId, 6), nullptr);
    // A mode value that is neither fmChannel nor fmUIId matches no window.
    EXPECT_EQ(man->FindVideoWindow(2, 5), nullptr);
}

TEST_F(KavioVideoManTest, AFrameIsRoutedOnlyToTheWindowOfItsUiId) {
    auto man = make();
    man->CreateVideoWindow(7, 1, false);
    man->CreateVideoWindow(8, 2, false);
    // One 160 x 120 frame at 3 bytes per pixel, with every byte set to 0x40.
    std::vector<unsigned char> frame(160 * 120 * 3, 0x40);

    struct Case {
        int uiId;
        bool routed;
    };
    // Neither UI id 9 nor -1 has a window. Only id 8, the second window, takes the frame and
    // returns true.
    for (const Case c : {Case{9, false}, Case{-1, false}, Case{8, true}}) {
        SCOPED_TRACE(c.uiId);
        EXPECT_EQ(man->RouteFrame(c.uiId, frame.data(), 160, 120, 3), c.routed);
    }
    EXPECT_EQ(man->Windows()[0]->FrameWidth(), 0) << "the other stream's window drew nothing";
    EXPECT_EQ(man->Windows()[1]->FrameWidth(), 160);
    // Drawing a frame hides the second window's message label.
    EXPECT_TRUE(man->Windows()[1]->findChild<QLabel*>("lblMessage")->isHidden());
}

TEST_F(KavioVideoManTest, TheCaptionGoesToTheWindowOfTheChannel) {
    auto man = make();
    man->CreateVideoWindow(7, 1, false);
    man->CreateVideoWindow(8, 2, false);
    // The UTF-8 caption reaches the window title as a decoded QString. Channel 3 has no window, so
    // its caption goes nowhere.
    man->SetWindowCaption(2, "Zoë");
    man->SetWindowCaption(3, "nobody");
    // The first window keeps its default title.
    EXPECT_EQ(man->Windows()[0]->windowTitle(), "Video Window");
    EXPECT_EQ(man->Windows()[1]->windowTitle(), QString::fromUtf8("Zoë"));
}

TEST_F(KavioVideoManTest, AVideoWindowDocksBesideAPrivateChat) {
    // The work area's right is 1024. Where the video window's outer width V counts, a result
    // is Base + Vs x V.
    struct Case {
        const char* name;
        QRect form;
        int leftBase, leftVs;
        int widthBase, widthVs;
    };
    // The threshold is the video window's 160 client width. For 100 + 600 = 700 and 264 + 600 =
    // 864, at least 160 is left before 1024, so the window sits at the chat's right edge. For 300
    // + 700 = 1000 only 24 is left, but lefts of 300 and 160 are at least 160, so the window's
    // outer right meets the chat's left. With a left of 100 and a width of 1000 neither side fits,
    // so the chat shrinks to 1024 - V and the window follows its new right edge.
    const Case cases[] = {
        {"room on the right", QRect(100, 50, 600, 300), 700, 0, 600, 0},
        {"right edge exactly 160 inside", QRect(264, 50, 600, 300), 864, 0, 600, 0},
        {"no room on the right: on the left", QRect(300, 50, 700, 300), 300, -1, 700, 0},
        {"left edge exactly 160", QRect(160, 50, 800, 300), 160, -1, 800, 0},
        {"no room on either side: the chat narrows", QRect(100, 50, 1000, 300), 100 + 1024, -1, 1024, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto man = make();
        man->CreateVideoWindow(7, 3, false);
        TfrmVideoWindow* video = man->Windows()[0].get();
        // Moving the window to 500, 500 first makes it visible whether a dock call moved it.
        video->move(500, 500);
        // V is the video window's outer width, including the platform border. The expected
        // positions are expressed in terms of it.
        const int v = video->frameGeometry().width();
        QWidget chat; // never shown, so its outer and client rectangles are the same
        chat.setGeometry(c.form);

        man->DockVideoWindow(&chat, 9);
        EXPECT_EQ(video->frameGeometry().topLeft(), QPoint(500, 500)) << "another channel's window stays";

        man->DockVideoWindow(&chat, 3);
        EXPECT_EQ(video->frameGeometry().topLeft(), QPoint(c.leftBase + c.leftVs * v, c.form.y()));
        EXPECT_EQ(chat.geometry(),
                  QRect(c.form.topLeft(), QSize(c.widthBase + c.widthVs * v, c.form.height())));
    }
}

TEST_F(KavioVideoManTest, CloseAllWindowsFreesEveryWindow) {
    auto man = make();
    for (int chan = 0; chan < 3; ++chan)
        man->CreateVideoWindow(chan, chan, false);
    // All three windows are deleted, but the manager keeps working: a window created afterwards
    // must be freed along with the manager.
    man->CloseAllWindows();
    EXPECT_THAT(man->Windows(), IsEmpty());
    man->CreateVideoWindow(4, 4, false);
    man.reset(); // the sanitizer reports the window if the manager leaves it
}
