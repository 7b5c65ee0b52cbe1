// The roll panel, the tray icon and the hint.
#include "Hint.h"
#include "RollPanel.h"
#include "TrayIcon.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// The caption is a tool button found by its object name. Each click toggles the rolled state, and
// every real change calls OnRolled once.
TEST(RollPanelTest, RollsUpToItsCaptionAndBack) {
    vcl::RollPanel panel("Details");
    panel.content()->setMinimumHeight(200);
    panel.resize(300, 260);
    panel.show();
    int told = 0;
    panel.OnRolled = [&told] { ++told; };
    auto* caption = panel.findChild<QToolButton*>("caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Details");

    caption->click();
    EXPECT_TRUE(panel.Rolled());
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(panel.content()->isVisible());
    // Rolled up, the panel shrinks to no taller than the caption's own size hint.
    EXPECT_LE(panel.height(), caption->sizeHint().height());

    panel.setRolled(true); // no change: no event
    EXPECT_EQ(told, 1);
    panel.Unroll();
    EXPECT_FALSE(panel.Rolled());
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(panel.content()->isVisible());
    // Two more clicks are two more changes, so the count reaches 4 and the panel ends unrolled.
    caption->click();
    caption->click();
    EXPECT_EQ(told, 4);
    EXPECT_FALSE(panel.Rolled());
}

// Sideways, the panel folds along its width instead of its height. Because the folded width is
// below the caption text's width, the name moves to the caption's tool tip.
TEST(RollPanelTest, ASidewaysPanelFoldsToItsCaptionsWidthAndKeepsItsHeight) {
    vcl::RollPanel panel("Users");
    panel.setSideways(true);
    panel.content()->setMinimumSize(200, 200);
    panel.resize(300, 260);
    panel.show();
    auto* caption = panel.findChild<QToolButton*>("caption");
    panel.setRolled(true);
    EXPECT_LE(panel.maximumWidth(), caption->sizeHint().width());
    EXPECT_LT(panel.maximumWidth(), caption->fontMetrics().horizontalAdvance("Users"))
        << "folded, the caption keeps only its arrow";
    EXPECT_EQ(caption->toolTip(), "Users");
    EXPECT_EQ(panel.maximumHeight(), QWIDGETSIZE_MAX);
    panel.Unroll();
    // Unrolling removes the width limit again.
    EXPECT_EQ(panel.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(panel.content()->isVisible());
}

TEST(TrayIconTest, WithoutATrayNothingIsShownButTheAnimationStillCycles) {
    // The test needs a platform without a system tray, so no tray icon may be created.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    vcl::TrayIcon tray;
    QPixmap a(16, 16);
    a.fill(Qt::red);
    QPixmap b(16, 16);
    b.fill(Qt::blue);
    // Three images, so the animation index runs 0, 1, 2 and then back to 0. Two steps from the
    // start give 2, and a third wraps to 0.
    tray.setImages({QIcon(a), QIcon(b), QIcon(a)});
    tray.setHint("KAVIO");
    // Active but not shown: the state is kept even though there is no tray to show it in.
    tray.setActive(true);
    EXPECT_TRUE(tray.active());
    EXPECT_FALSE(tray.shown());
    EXPECT_EQ(tray.findChild<QSystemTrayIcon*>(), nullptr);

    tray.setAnimate(true);
    EXPECT_TRUE(tray.animate());
    tray.Step();
    tray.Step();
    EXPECT_EQ(tray.imageIndex(), 2);
    tray.Step();
    EXPECT_EQ(tray.imageIndex(), 0) << "the cycle starts over";
    tray.setAnimate(false);
    EXPECT_FALSE(tray.animate());
}

// The cases include markup, an already escaped entity and a newline. Each must be escaped and then
// marked as rich text, so that reading the markup back as HTML gives the original characters.
TEST(HintTest, TextThatLooksLikeHtmlIsShownAsItStands) {
    for (const QString& text : {QString("<b>bold</b> & <img src=\"/etc/x.png\">"), QString("&lt;b&gt;"),
                                QString("plain"), QString("two\nlines")}) {
        SCOPED_TRACE(text.toStdString());
        const QString markup = vcl::HintMarkup(text);
        EXPECT_TRUE(Qt::mightBeRichText(markup)) << "taken as markup, so entities are read";
        QTextDocument doc;
        doc.setHtml(markup);
        EXPECT_EQ(doc.toPlainText(), text);
    }
    QWidget anchor;
    anchor.show();
    // ShowHint must put exactly HintMarkup's output into the tool tip, not the raw text.
    vcl::ShowHint(anchor.mapToGlobal(QPoint(5, 5)), "<i>x</i>", &anchor);
    EXPECT_EQ(QToolTip::text(), vcl::HintMarkup("<i>x</i>"));
    vcl::HideHint();
}

} // namespace
