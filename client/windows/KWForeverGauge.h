#pragma once
// A busy gauge: a block with a colour gradient slides back and forth inside a framed bar,
// showing that something is in progress without saying how far. Everything is drawn into an
// off-screen picture that reaches the screen in one copy per tick; the gradient is built once
// per Start.
#include <QColor>
#include <QImage>
#include <QWidget>

class QTimer;

class TKWForeverGauge : public QWidget {
    Q_OBJECT
public:
    explicit TKWForeverGauge(QWidget* parent = nullptr);

    // Colours take effect at the next Start or paint.
    QColor ColorGauge{0, 89, 132};
    QColor ColorBackground{255, 255, 255};
    QColor ColorBorder{23, 58, 94};
    int ColorSteps() const { return FColorSteps; }
    // Below 1 is stored as 1.
    void SetColorSteps(int Value);

    // Builds the block from the present size and colours, puts it left of the bar and starts.
    void Start();
    // Stops and shows the bar empty.
    void Stop();
    bool Running() const;
    // One step of the slide (the timer's tick).
    void Tick();

    QTimer* FTimer = nullptr;
    int BlockWidth() const { return FBlockWidth; }
    int Position() const { return FPosition; }
    bool MovingRight() const { return FMovingRight; }

    QSize sizeHint() const override { return {100, 17}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawFrame();
    void clipBlock();
    void line(int x0, int y0, int x1, int y1, const QColor& colour);
    void lineTo(int x1, int y1, const QColor& colour);
    void floodFill(int x, int y, QRgb with);
    bool hasBlock() const;

    int FColorSteps = 20;
    QImage FBuffer;
    QImage FBlockRight;
    QImage FBlockLeft;
    int FBlockWidth = 0;
    int FPosition = 0;
    int FStep = 10;
    bool FMovingRight = true;
    QPoint pen_;
};
