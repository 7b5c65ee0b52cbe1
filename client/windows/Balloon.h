#pragma once
// A speech-balloon hint window: frameless, on top, never takes the focus; its shape is a
// rounded box with an arrow whose tip lies on the point it was placed at. It frees itself
// when its timer expires or when it is clicked. Built and placed by TBalloonControl.
#include <QWidget>

#include <QPainterPath>

class QLabel;
class QTimer;

enum TBalloonType { blnInfo, blnError, blnWarning };

class TBalloon : public QWidget {
    Q_OBJECT
public:
    explicit TBalloon(QWidget* owner = nullptr);

    // Lays the balloon out for placement P (0..3) with the given texts and icon, and moves it
    // so that its arrow's tip is at Anchor (screen coordinates).
    void Arrange(int P, const QString& Title, const QString& Text, int Type, const QPoint& Anchor);
    // The arrow's tip relative to the window.
    QPoint ArrowTip() const { return tip_; }
    // Shown without activation; Duration 0 keeps it until clicked or closed. BlendMs above 0
    // fades it in through the window's opacity.
    void Popup(int Duration, int BlendMs);

    QLabel* imgIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblText = nullptr;
    QTimer* Timer = nullptr;

    // The 16 x 16 pictures of the three types.
    static QPixmap IconOf(int Type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPainterPath outline_;
    QPoint tip_;
};
