// The skins the program ships, drawn: what a person must be able to tell apart on screen.
#include "KAVIOShareFiles.h"
#include "SkinData.h"
#include "SkinNames.h"

#include "QtTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

// Registers a global gtest environment so that every test here runs with a QApplication-based
// setup in place; the pointer is kept only so the call runs during static initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Sums the per-channel differences of red, green and blue, ignoring alpha, so results run from 0
// to 765: black against white gives 255 × 3 = 765. The thresholds below (60, 150, 300) are
// measured on this scale.
int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour in the rectangle that stands out most from the colour at its centre line's start,
// which is background: the ink of the text or the arrow drawn there.
QRgb ink(const QImage& image, const QRect& rect) {
    // Samples the background one pixel inside the left edge, on the vertical centre line.
    const QRgb background = image.pixel(rect.left() + 1, rect.center().y());
    QRgb found = background;
    // Scans every pixel of the rectangle, edges included; the strict comparison keeps the first
    // pixel among equally distant ones, and a rectangle of one colour returns the background
    // itself, giving distance 0.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (distance(image.pixel(x, y), background) > distance(found, background))
                found = image.pixel(x, y);
    return found;
}

// Uses the same sample point as ink, so ink and background compare against the same pixel.
QRgb background(const QImage& image, const QRect& rect) {
    return image.pixel(rect.left() + 1, rect.center().y());
}

struct ShippedSkin {
    const char* folder;
};

// gtest prints a parameter through PrintTo in failure messages, so the folder name appears there.
void PrintTo(const ShippedSkin& s, std::ostream* os) {
    *os << s.folder;
}

class ShippedSkinsTest : public ::testing::TestWithParam<ShippedSkin> {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a skin whose
    // ini failed to load.
    void SetUp() override {
        const std::filesystem::path ini = std::filesystem::path(KAVIOShareFiles::ShareFolder()) / "Skins" /
                                          GetParam().folder / skin::SkinIniName;
        ASSERT_TRUE(data_.LoadFromFile(QString::fromStdString(ini.string()))) << ini;
    }
    // Clears the application style sheet so that nothing from one skin carries into the next test
    // or parameter.
    void TearDown() override { qApp->setStyleSheet(QString()); }
    skin::SkinData data_{skin::SkinData::Scope::Application};
};

TEST_P(ShippedSkinsTest, ADisabledMenuItemLooksDisabled) {
    QMenu menu;
    QAction* on = menu.addAction("Delete Room");
    QAction* off = menu.addAction("Delete Room");
    off->setEnabled(false);
    menu.show();
    const QImage image = menu.grab().toImage();
    // Both actions have the same caption, so only the enabled state sets their rows apart; their
    // inks must differ by more than 60.
    EXPECT_GT(distance(ink(image, menu.actionGeometry(on)), ink(image, menu.actionGeometry(off))), 60);
}

TEST_P(ShippedSkinsTest, TheTabBarScrollButtonsShowTheirArrows) {
    QTabWidget tabs;
    // Ten captions cannot fit a 300-pixel-wide tab bar, so the bar overflows and shows its scroll
    // buttons.
    for (const char* caption : {"User Info", "Ports", "Misc", "Call Screening", "Modem", "Password/Filters",
                                "Video", "Audio", "Network", "Remote"})
        tabs.addTab(new QWidget, caption);
    tabs.resize(300, 120);
    tabs.show();
    int scrollers = 0;
    for (QToolButton* button : tabs.tabBar()->findChildren<QToolButton*>()) {
        if (!button->isVisible())
            continue;
        ++scrollers;
        const QImage image = button->grab().toImage();
        // The two-pixel inset on each side keeps the button's frame out of the search for the
        // arrow.
        const QRect inside = image.rect().adjusted(2, 2, -2, -2);
        EXPECT_GT(distance(ink(image, inside), background(image, inside)), 60)
            << "the arrow of " << button->arrowType();
    }
    // An overflowing bar shows exactly two scroll buttons, one for each direction.
    EXPECT_EQ(scrollers, 2);
}

TEST_P(ShippedSkinsTest, AFileDialogsNavigationButtonsShowTheirIcons) {
    QFileDialog dialog(nullptr, "Save As");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    int buttons = 0;
    for (QToolButton* button : dialog.findChildren<QToolButton*>()) {
        if (!button->isVisible() || button->icon().isNull())
            continue;
        ++buttons;
        // Drawn once with its icon and once without, the button must look different.
        const QImage drawn = button->grab().toImage();
        const QIcon icon = button->icon();
        // The icon is restored right after the second grab, leaving the dialog as it was for the
        // buttons that follow.
        button->setIcon(QIcon());
        EXPECT_NE(drawn, button->grab().toImage()) << button->objectName().toStdString();
        button->setIcon(icon);
    }
    EXPECT_GE(buttons, 4); // back, forward, up, new folder and the two views
}

TEST_P(ShippedSkinsTest, TheMessageViewersBlackFromLineIsReadable) {
    // The viewer's blocks carry their own black ink, whatever the skin.
    QTextBrowser viewer;
    viewer.setObjectName("rvMessage");
    viewer.setHtml("<html><body><DIV><FONT size=\"2\" face=\"tahoma\" color=\"#000000\"><b>From: "
                   "Echo@Loopback</b></FONT></DIV></body></html>");
    viewer.resize(300, 80);
    viewer.show();
    const QImage image = viewer.viewport()->grab().toImage();
    // Covers the top 25 pixel rows (0 to 24 inclusive), where the single From line is drawn; its
    // ink must be nearly black against the background, more than 300 apart.
    const QRect line(0, 0, image.width() - 1, 24);
    EXPECT_GT(distance(ink(image, line), background(image, line)), 300);
}

TEST_P(ShippedSkinsTest, AnUnselectedRadioButtonStandsOutFromItsBackground) {
    QWidget host;
    auto* radio = new QRadioButton("Video", &host);
    radio->setObjectName("optVideo");
    host.resize(120, 40);
    radio->move(10, 10);
    host.show();
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    const QImage image = radio->grab().toImage();
    // Its ring against the colour just left of it.
    const QRgb around = image.pixel(std::max(indicator.left() - 1, 0), indicator.center().y());
    QRgb ring = around;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            if (distance(image.pixel(x, y), around) > distance(ring, around))
                ring = image.pixel(x, y);
    // The ring's strongest pixel must differ from its surroundings by more than 150.
    EXPECT_GT(distance(ring, around), 150);
}

INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkinsTest,
                         ::testing::Values(ShippedSkin{"Default"}, ShippedSkin{"Slate"}),
                         [](const ::testing::TestParamInfo<ShippedSkin>& info) {
                             // Names each instance by its folder, so tests read like
                             // ShippedSkinsTest.ADisabledMenuItemLooksDisabled/Slate.
                             return std::string(info.param.folder);
                         });

} // namespace
