#pragma once
// Shows a TBalloon pointing at a control, from the properties set here.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "Balloon.h"

enum TBalloonHoriz { blnLeft, blnMiddle, blnRight };
enum TBalloonVert { blnTop, blnCenter, blnBottom };
enum TBalloonPosition { blnArrowTopLeft, blnArrowTopRight, blnArrowBottomLeft, blnArrowBottomRight };
// Only baBlend is animated (through the window's opacity); the others show at once.
enum TBalloonAnimation {
    baNone,
    baBlend,
    baCenter,
    baSlideLeftToRight,
    baSlideRightToLeft,
    baSlideTopToBottom,
    baSlideBottomToTop,
    baWipeLeftToRight,
    baWipeRightToLeft,
    baWipeTopToBottom,
    baWipeBottomToTop
};

class TBalloonControl : public QObject {
    Q_OBJECT
public:
    // The balloons are owned by Owner's window.
    explicit TBalloonControl(QWidget* Owner = nullptr);

    QStringList Text;
    QString Title;
    int Duration = 0;
    TBalloonHoriz Horizontal = blnLeft;
    TBalloonVert Vertical = blnTop;
    TBalloonPosition Position = blnArrowTopLeft; // kept; the placement follows the two above
    QPointer<QWidget> Control;
    int PixelCoordinateX = 0; // kept; not used when showing at a control
    int PixelCoordinateY = 0;
    int BalloonType = blnInfo;
    TBalloonAnimation AnimationType = baBlend;
    unsigned AnimationSpeed = 300;

    // Creates and shows a balloon for the present properties; earlier ones stay.
    void Show();
    // Sets the properties to the warning every password prompt shows at its password edit
    // while Caps Lock is on.
    void SetCapsLockWarning(QWidget* Edit);
    // Closes every balloon of the process; returns how many were closed.
    static int HideAll();

    // The balloon shown last (null once it is gone).
    TBalloon* LastBalloon() const { return last_.data(); }
    // 0 to 3: above with the arrow near the right end, above near the left, below near the
    // right, below near the left.
    static int Placement(TBalloonHoriz Horizontal, TBalloonVert Vertical);

private:
    QPointer<QWidget> owner_;
    QPointer<TBalloon> last_;
};
