// The skins the program ships, drawn: what a person must be able to tell apart on screen.
#include "KAVIOShareFiles.h"
#include "SkinData.h"
#include "SkinNames.h"

#include "QtTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour in the rectangle that stands out most from the colour at its centre line's start,
// which is background: the ink of the text or the arrow drawn there.
QRgb ink(const QImage& image, const QRect& rect) {
    const QRgb background = image.pixel(rect.left() + 1, rect.center().y());
    QRgb found = background;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (distance(image.pixel(x, y), background) > distance(found, background))
                found = image.pixel(x, y);
    return found;
}

QRgb background(const QImage& image, const QRect& rect) {
    return image.pixel(rect.left() + 1, rect.center().y());
}

struct ShippedSkin {
    const char* folder;
};

void PrintTo(const ShippedSkin& s, std::ostream* os) {
    *os << s.folder;
}

class ShippedSkinsTest : public ::testing::TestWithParam<ShippedSkin> {
protected:
    void SetUp() override {
        const std::filesystem::path ini = std::filesystem::path(KAVIOShareFiles::ShareFolder()) / "Skins" /
                                          GetParam().folder / skin::SkinIniName;
        ASSERT_TRUE(data_.LoadFromFile(QString::fromStdString(ini.string()))) << ini;
    }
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
    EXPECT_GT(distance(ink(image, menu.actionGeometry(on)), ink(image, menu.actionGeometry(off))), 60);
}

TEST_P(ShippedSkinsTest, TheTabBarScrollButtonsShowTheirArrows) {
    QTabWidget tabs;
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
        const QRect inside = image.rect().adjusted(2, 2, -2, -2);
        EXPECT_GT(distance(ink(image, inside), background(image, inside)), 60)
            << "the arrow of " << button->arrowType();
    }
    EXPECT_EQ(scrollers, 2);
}

INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkinsTest,
                         ::testing::Values(ShippedSkin{"Default"}, ShippedSkin{"Slate"}),
                         [](const ::testing::TestParamInfo<ShippedSkin>& info) {
                             return std::string(info.param.folder);
                         });

} // namespace
