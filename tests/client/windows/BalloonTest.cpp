// The balloon hint: its arrow's tip on the anchor, closing by click, timer and HideAll.
#include "BalloonControl.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Registering the environment at static-init time gives every test in this file one QApplication,
// which the widgets below need.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

struct PlacementCase {
    TBalloonHoriz h;
    TBalloonVert v;
    int placement;
};
// Prints a case by its two enum values so failure messages show which corner was used.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << "h" << c.h << "v" << c.v;
}

class BalloonFixture {
protected:
    BalloonFixture() {
        owner.setGeometry(200, 300, 400, 200);
        target = new QWidget(&owner);
        // An odd width and height: their middles round half to even (50.5 -> 50, 10.5 -> 10).
        target->setGeometry(40, 60, 101, 21);
        owner.show();
        control.Control = target;
        control.Title = "Caps Lock is On";
        control.Text = {"  first line", "", "second line  "};
        control.AnimationType = baNone;
    }
    // Closing every balloon here keeps one test's balloons from being counted or shown in the
    // next.
    ~BalloonFixture() { TBalloonControl::HideAll(); }

    QWidget owner;
    QWidget* target = nullptr;
    // Declared after owner, so it is built once owner exists and destroyed before owner goes.
    TBalloonControl control{&owner};
};

class BalloonPlacement : public BalloonFixture, public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BalloonPlacement, TheArrowsTipLiesOnTheAnchor) {
    const PlacementCase& c = GetParam();
    control.Horizontal = c.h;
    control.Vertical = c.v;
    control.Show();
    TBalloon* balloon = control.LastBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(TBalloonControl::Placement(c.h, c.v), c.placement);

    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    const int x[] = {origin.x(), origin.x() + 50, origin.x() + 101};
    const int y[] = {origin.y(), origin.y() + 10, origin.y() + 21};
    // h and v index the anchor's left, middle and right x and its top, middle and bottom y. For
    // blnMiddle the x is origin + 50, the 101-pixel width's middle of 50.5 rounded to even.
    EXPECT_EQ(balloon->pos() + balloon->ArrowTip(), QPoint(x[c.h], y[c.v]));
    // Above the anchor for 0 and 1, below it for 2 and 3.
    if (c.placement < 2)
        EXPECT_EQ(balloon->geometry().bottom() + 1, y[c.v]);
    else
        EXPECT_EQ(balloon->y(), y[c.v] - 2);
    // The shape holds the arrow near the tip and leaves the corners out.
    const QPoint inArrow = balloon->ArrowTip() + QPoint(c.placement % 2 ? 2 : -1, c.placement < 2 ? -4 : 4);
    // A point a few pixels from the tip on the balloon's side lies in the arrow, so it is inside
    // the window's mask.
    EXPECT_TRUE(balloon->mask().contains(inArrow));
    // The body's far corner on the arrow side (bottom-left when above, top-left when below) is cut
    // out of the mask.
    EXPECT_FALSE(balloon->mask().contains(c.placement < 2 ? QPoint(0, balloon->height() - 1) : QPoint(0, 0)));
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_FALSE(balloon->isActiveWindow()) << "shown without taking the focus";
}

INSTANTIATE_TEST_SUITE_P(
    Nine, BalloonPlacement,
    ::testing::Values(PlacementCase{blnLeft, blnTop, 0}, PlacementCase{blnLeft, blnCenter, 2},
                      PlacementCase{blnLeft, blnBottom, 2}, PlacementCase{blnMiddle, blnTop, 0},
                      PlacementCase{blnMiddle, blnCenter, 3}, PlacementCase{blnMiddle, blnBottom, 3},
                      PlacementCase{blnRight, blnTop, 1}, PlacementCase{blnRight, blnCenter, 1},
                      PlacementCase{blnRight, blnBottom, 3}));

class Balloon : public BalloonFixture, public ::testing::Test {};

TEST_F(Balloon, ShowsTheTrimmedTextUnderTheTitleWithItsIcon) {
    control.BalloonType = blnWarning;
    control.Show();
    TBalloon* b = control.LastBalloon();
    EXPECT_EQ(b->lblTitle->text(), "Caps Lock is On");
    EXPECT_TRUE(b->lblTitle->font().bold());
    // Each line is trimmed and the lines are joined with '\n', so the empty middle line stays as a
    // blank line.
    EXPECT_EQ(b->lblText->text(), "first line\n\nsecond line");
    // The text starts 8 pixels below the title.
    EXPECT_EQ(b->lblText->y(), b->lblTitle->y() + b->lblTitle->height() + 8);
    EXPECT_EQ(b->imgIcon->pixmap().toImage(), TBalloon::IconOf(blnWarning).toImage());
    EXPECT_NE(TBalloon::IconOf(blnWarning).toImage(), TBalloon::IconOf(blnInfo).toImage());
}

TEST_F(Balloon, AClickOnItOrOnItsTextClosesIt) {
    for (bool onText : {false, true}) {
        control.Show();
        QPointer<TBalloon> b = control.LastBalloon();
        QTest::mouseClick(onText ? static_cast<QWidget*>(b->lblText) : b.data(), Qt::LeftButton, {},
                          QPoint(3, 3));
        EXPECT_FALSE(b && b->isVisible());
        // A closed balloon only frees itself through a deferred delete, so posted deletes must be
        // run before the pointer goes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(b.isNull()) << "a closed balloon frees itself";
    }
}

TEST_F(Balloon, ItsTimerClosesItAndADurationOfZeroNeverDoes) {
    control.Duration = 0;
    control.Show();
    QPointer<TBalloon> kept = control.LastBalloon();
    EXPECT_FALSE(kept->Timer->isActive());
    control.Duration = 30000;
    control.Show();
    EXPECT_EQ(control.LastBalloon()->Timer->interval(), 30000);
    EXPECT_TRUE(control.LastBalloon()->Timer->isActive());
    control.Duration = 20;
    control.Show();
    QPointer<TBalloon> brief = control.LastBalloon();
    // The 20 ms balloon must free itself within 5 s, while the one with a duration of 0 stays
    // shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return brief.isNull(); }, 5000));
    EXPECT_TRUE(kept && kept->isVisible());
}

TEST_F(Balloon, HideAllClosesEveryBalloonAndCountsThem) {
    for (int i = 0; i < 3; ++i)
        control.Show();
    TBalloonControl other(nullptr);
    other.Control = target;
    other.AnimationType = baNone;
    other.Show();
    // HideAll counts the balloons of all controls, 3 from control and 1 from other, and clears
    // LastBalloon.
    EXPECT_EQ(TBalloonControl::HideAll(), 4);
    EXPECT_EQ(control.LastBalloon(), nullptr);
    // Nothing is left, so a second call closes none.
    EXPECT_EQ(TBalloonControl::HideAll(), 0);
}

TEST_F(Balloon, BlendFadesInThroughTheWindowOpacityUnlessItIsOff) {
    control.AnimationType = baBlend;
    control.AnimationSpeed = 300;
    control.Show();
    // With baBlend and a speed above 0 the balloon starts partly transparent. A speed of 0 or
    // baNone shows it at full opacity at once.
    EXPECT_LT(control.LastBalloon()->windowOpacity(), 1.0);
    control.AnimationSpeed = 0;
    control.Show();
    EXPECT_EQ(control.LastBalloon()->windowOpacity(), 1.0);
    control.AnimationSpeed = 300;
    control.AnimationType = baNone;
    control.Show();
    EXPECT_EQ(control.LastBalloon()->windowOpacity(), 1.0);
}

} // namespace
