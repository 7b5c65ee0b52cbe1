// The status bar, offscreen, found by objectName.
#include "KAV2StatusBar.h"

#include "QtTestEnvironment.h"
#include "VclTag.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// The QApplication environment is registered once for the whole test binary so that widgets can be
// built. The pointer exists only to run the registration during static initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using ::testing::ElementsAre;

// Every clock tick formats this one moment, 2024-03-07 09:05:02. Because the minute and second are
// below ten, zero padding shows up in each locale, e.g. "9:05:02 AM" for US English.
const QDateTime Fixed(QDate(2024, 3, 7), QTime(9, 5, 2));

class StatusBar : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock text and the label formats follow the default locale, so each test starts from
        // US English. TearDown puts the system locale back so later tests see it again.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Resizing and showing the bar gives its children real positions and widths. It also lets
        // the isVisible checks in the clock test mean something, since an unshown parent makes
        // every child report invisible.
        bar.resize(600, 25);
        bar.show();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Lookup is by objectName. It yields nullptr for a name with no QLabel, which the first test
    // asserts before dereferencing.
    QLabel* item(const char* name) { return bar.findChild<QLabel*>(name); }

    // The second argument is the bar's time source. Returning Fixed makes every ClockTick produce
    // the same text.
    TKAV2StatusBar bar{nullptr, [] { return Fixed; }};
};

TEST_F(StatusBar, FiveIconsStartOffAndSwitchOnlyByTheirExactName) {
    for (const char* name : {"CAMERA", "DND", "MIC", "SPEAKER", "QM"}) {
        ASSERT_NE(item(name), nullptr) << name;
        EXPECT_EQ(vcl::tag(item(name)), 0) << name;
        EXPECT_EQ(item(name)->width(), 32) << name;
    }
    // The off picture is kept so that switching back to false can be shown to restore exactly the
    // same image.
    const QImage off = item("MIC")->pixmap().toImage();
    bar.SetItemState("MIC", true);
    EXPECT_EQ(vcl::tag(item("MIC")), 1);
    EXPECT_NE(item("MIC")->pixmap().toImage(), off) << "the picture changes with the state";
    // Names match exactly: lowercase "qm" leaves QM untouched, and "TextLabel", which is not an
    // icon, is not switched either, so both tags stay 0.
    bar.SetItemState("qm", true);
    bar.SetItemState("TextLabel", true);
    EXPECT_EQ(vcl::tag(item("QM")), 0);
    EXPECT_EQ(vcl::tag(bar.TextLabel), 0);
    bar.SetItemState("MIC", false);
    EXPECT_EQ(item("MIC")->pixmap().toImage(), off);
}

TEST_F(StatusBar, IconsLieBetweenTheTextAndTheClockInTheirOrder) {
    // Pending layout events are run so that the positions read below are final.
    QApplication::processEvents();
    std::vector<std::string> order;
    std::vector<std::pair<int, std::string>> placed;
    for (const char* name : {"CAMERA", "DND", "MIC", "SPEAKER", "QM"})
        placed.emplace_back(item(name)->mapTo(&bar, QPoint()).x(), name);
    // Sorting the (x, name) pairs yields the left-to-right order, which is the reverse of the list
    // above: QM is leftmost and CAMERA is beside the clock.
    std::sort(placed.begin(), placed.end());
    for (const auto& p : placed)
        order.push_back(p.second);
    EXPECT_THAT(order, ElementsAre("QM", "SPEAKER", "MIC", "DND", "CAMERA"));
    EXPECT_LT(bar.TextLabel->x(), placed.front().first);
    EXPECT_GT(bar.ClockLabel->mapTo(&bar, QPoint()).x(), placed.back().first);
}

TEST_F(StatusBar, ImageWidthBelow24IsStoredAs24ForEveryIcon) {
    // Widths under 24 are raised to 24 (10 becomes 24), while 40 is kept as given.
    bar.SetImageWidth(10);
    EXPECT_EQ(bar.ImageWidth(), 24);
    for (const char* name : {"CAMERA", "DND", "MIC", "SPEAKER", "QM"})
        EXPECT_EQ(item(name)->width(), 24) << name;
    bar.SetImageWidth(40);
    EXPECT_EQ(item("QM")->width(), 40);
}

TEST_F(StatusBar, AClickReportsTheStateBeforeItAndChangesNothing) {
    std::vector<std::tuple<TKAV2StatusBar*, std::string, bool>> clicks;
    bar.OnItemClick = [&](TKAV2StatusBar* s, const std::string& name, bool on) {
        clicks.emplace_back(s, name, on);
    };
    std::vector<std::string> hints;
    bar.OnStatus = [&](const std::string& hint) { hints.push_back(hint); };
    // DND is switched on before the click and CAMERA never is, so the reported states are true and
    // false. Both tags stay where they were.
    bar.SetItemState("DND", true);
    QTest::mouseClick(item("DND"), Qt::LeftButton);
    QTest::mouseClick(item("CAMERA"), Qt::LeftButton);
    EXPECT_THAT(clicks,
                ElementsAre(std::make_tuple(&bar, "DND", true), std::make_tuple(&bar, "CAMERA", false)));
    EXPECT_EQ(vcl::tag(item("DND")), 1) << "the owner switches the icon, not the bar";
    // Hovering over SPEAKER sends its hint text out through OnStatus.
    QTest::mouseMove(item("SPEAKER"), QPoint(5, 5));
    EXPECT_THAT(hints, ::testing::Contains("Incoming Audio"));
}

TEST_F(StatusBar, TextShowsAfterTwoBlanksInItsColour) {
    // Two spaces always come before the text, so an empty string shows as two blanks and "Online"
    // shows as "  Online".
    bar.SetText("");
    EXPECT_EQ(bar.TextLabel->text(), "  ");
    bar.SetText("Online");
    EXPECT_EQ(bar.TextLabel->text(), "  Online");
    bar.SetTextColor(Qt::red);
    EXPECT_EQ(bar.TextLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The colour goes to TextLabel only; the clock keeps its own palette.
    EXPECT_NE(bar.ClockLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(StatusBar, TheClockShowsTheLocalesShortDateAndLongTimeWithoutTheZoneAndFollowsItsFlags) {
    // Qt's long time formats add the zone, which the system's long time format does not carry:
    // it goes with its brackets and separator, wherever the locale puts it.
    const std::vector<std::pair<QLocale, std::string>> cases = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "  3/7/24 9:05:02 AM "},
        {QLocale::c(), "  7 Mar 2024 09:05:02 "},
        {QLocale(QLocale::German, QLocale::Germany), "  07.03.24 09:05:02 "},
        {QLocale(QLocale::Spanish, QLocale::Spain), "  7/3/24 9:05:02 "},                // H:mm:ss (t)
        {QLocale(QLocale::Albanian, QLocale::Albania), "  7.3.24 9:05:02 E PARADITES "}, // AP, t
        {QLocale(QLocale::Chinese, QLocale::China), "  2024/3/7 09:05:02 "},             // t HH:mm:ss
        {QLocale(QLocale::LowGerman, QLocale::Germany), "  7.03.24 Klock 9.05:02 "},     // quoted literal
    };
    for (const auto& [locale, shown] : cases) {
        // Setting each locale as the default and then ticking once re-formats Fixed with that
        // locale's formats.
        QLocale::setDefault(locale);
        bar.ClockTick();
        EXPECT_EQ(bar.ClockLabel->text().toStdString(), shown) << locale.name().toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(bar.ClockTimer->isActive()) << "the clock runs from creation";
    EXPECT_EQ(bar.ClockTimer->interval(), 1000);

    // Hiding the clock also stops its timer. SetTimersEnabled can restart the timer on its own,
    // without showing the label again.
    bar.SetTimeVisible(false);
    EXPECT_FALSE(bar.ClockLabel->isVisible());
    EXPECT_FALSE(bar.ClockTimer->isActive());
    bar.SetTimersEnabled(true);
    EXPECT_TRUE(bar.ClockTimer->isActive()) << "updates again while the clock stays hidden";
    EXPECT_FALSE(bar.ClockLabel->isVisible());
    bar.SetTimersEnabled(false);
    EXPECT_FALSE(bar.ClockTimer->isActive());
}

TEST_F(StatusBar, BlinkingAlternatesTheMessageIconAndStopsWhereItWas) {
    EXPECT_FALSE(bar.BlinkTimer->isActive());
    bar.SetBlinkMessage(true);
    EXPECT_TRUE(bar.BlinkTimer->isActive());
    EXPECT_EQ(bar.BlinkTimer->interval(), 500);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        // Each tick flips the QM tag starting from 0, so three ticks give 1, 0, 1. Stopping after
        // that leaves the tag at 1, the state of the last tick.
        bar.BlinkTick();
        seen.push_back(vcl::tag(item("QM")));
    }
    EXPECT_THAT(seen, ElementsAre(1, 0, 1));
    bar.SetBlinkMessage(false);
    EXPECT_FALSE(bar.BlinkTimer->isActive());
    EXPECT_EQ(vcl::tag(item("QM")), 1);
}

} // namespace
