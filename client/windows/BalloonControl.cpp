/*
 * Turns the public settings into one new TBalloon per Show call. Show finds an anchor point on
 * Control's screen rectangle from the horizontal and vertical choices, maps those choices to a
 * placement 0..3, and lets the balloon arrange and pop itself up. SetCapsLockWarning fills the
 * settings for a password field, and HideAll closes every visible balloon in the application.
 */
#include "BalloonControl.h"

#include <QApplication>
#include <QPointer>

#include <cmath>
#include <vector>

namespace {

// The middle of [a, b], a half rounded to the even integer.
int middle(int a, int b) {
    // For example, middle(10, 21) is 10 + round(5.5) = 16, while middle(10, 19) is 10 + round(4.5)
    // = 14.
    return a + static_cast<int>(std::nearbyint((b - a) / 2.0));
}

// The Caps Lock warning stays up 30 seconds and fades in over 300 ms.
constexpr int CapsLockBalloonMs = 30000;
constexpr unsigned CapsLockBlendMs = 300;

} // namespace

TBalloonControl::TBalloonControl(QWidget* Owner) : QObject(Owner), owner_(Owner) {}

int TBalloonControl::Placement(TBalloonHoriz Horizontal, TBalloonVert Vertical) {
    // Rows are indexed by the Horizontal value and columns by the Vertical value; both must be
    // 0..2 to stay inside the table.
    static constexpr int table[3][3] = {{0, 2, 2}, {0, 3, 3}, {1, 1, 3}};
    return table[Horizontal][Vertical];
}

void TBalloonControl::SetCapsLockWarning(QWidget* Edit) {
    Title = "Caps Lock is On";
    Text = {"Having Caps Lock on may cause you to enter your password incorrectly.", "",
            "You should press Caps Lock to turn it off before entering your password."};
    Duration = CapsLockBalloonMs;
    Horizontal = blnRight;
    Vertical = blnBottom;
    Position = blnArrowTopLeft;
    Control = Edit;
    BalloonType = blnWarning;
    AnimationType = baBlend;
    AnimationSpeed = CapsLockBlendMs;
}

void TBalloonControl::Show() {
    // The balloon is parented to the owner's top-level window, or has no parent when there is no
    // owner; each call creates a new one.
    auto* balloon = new TBalloon(owner_ ? owner_->window() : nullptr);
    last_ = balloon;

    QRect r;
    // Without a Control the rectangle stays empty at (0, 0), so the anchor is the screen origin.
    if (Control)
        r = QRect(Control->mapToGlobal(QPoint(0, 0)), Control->size());
    // Right and bottom edges as the window system gives them: just past the last pixel.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    // For example, a control at (100, 50) that is 80 x 20 gives right 180 and bottom 70, one pixel
    // past QRect::right() and bottom().
    const int x = Horizontal == blnLeft ? left : Horizontal == blnMiddle ? middle(left, right) : right;
    const int y = Vertical == blnTop ? top : Vertical == blnCenter ? middle(top, bottom) : bottom;

    // Joining the lines and trimming drops leading and trailing blank lines but keeps blank lines
    // in between.
    balloon->Arrange(Placement(Horizontal, Vertical), Title, Text.join("\n").trimmed(), BalloonType,
                     QPoint(x, y));
    const bool animate = AnimationType != baNone && AnimationSpeed != 0;
    // Only the blend type fades, and only when AnimationSpeed is non-zero; every other case shows
    // at once.
    balloon->Popup(Duration, animate && AnimationType == baBlend ? static_cast<int>(AnimationSpeed) : 0);
}

int TBalloonControl::HideAll() {
    // The visible balloons are collected before any is closed, and QPointer tracks each in case
    // one is freed before its turn.
    std::vector<QPointer<TBalloon>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TBalloon*>(w); b && b->isVisible())
            open.emplace_back(b);
    int closed = 0;
    for (QPointer<TBalloon>& b : open)
        if (b && b->close())
            ++closed;
    // The closed balloons free themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Counts only the balloons whose close() succeeded.
    return closed;
}
