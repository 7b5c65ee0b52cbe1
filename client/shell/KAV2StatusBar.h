#pragma once
// The status bar at the bottom of the main window: a line of text, five two-state icons the
// user can click (CAMERA, DND, MIC, SPEAKER, QM) and a clock; it can blink the message-centre
// icon. The icons only show what their owners set: a click is passed on, and the owner sets
// the new state.
#include <QColor>
#include <QDateTime>
#include <QStatusBar>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QTimer;

class TKAV2StatusBar : public QStatusBar {
    Q_OBJECT
public:
    using TItemClickEvent =
        std::function<void(TKAV2StatusBar* Sender, const std::string& ItemName, bool bOn)>;
    using TStatusEvent = std::function<void(const std::string& sText)>;
    // The clock's source of the local date and time.
    using Clock = std::function<QDateTime()>;

    explicit TKAV2StatusBar(QWidget* parent = nullptr, Clock clock = {});
    ~TKAV2StatusBar() override;

    // The icon named ItemName exactly gets its "ON" picture and Tag 1, or "OFF" and Tag 0; any
    // other name changes nothing.
    void SetItemState(const std::string& ItemName, bool bOn);
    // The icon's Tag is 1; false for a name that is no icon.
    bool ItemState(const std::string& ItemName) const;

    QString Text() const { return FText; }
    void SetText(const QString& Value);
    QColor TextColor() const { return FTextColor; }
    void SetTextColor(const QColor& Value);
    bool TimeVisible() const { return FTimeVisible; }
    void SetTimeVisible(bool Value);
    bool TimersEnabled() const { return FTimersEnabled; }
    void SetTimersEnabled(bool Value);
    bool BlinkMessage() const { return FBlinkMessage; }
    void SetBlinkMessage(bool Value);
    int ImageWidth() const { return FImageWidth; }
    // Below 24 is stored as 24.
    void SetImageWidth(int Value);

    // Fired only when assigned: a click on an icon with its state before the click, and the
    // hint of the icon under the mouse.
    TItemClickEvent OnItemClick;
    TStatusEvent OnStatus;

    // The timers' ticks.
    void BlinkTick();
    void ClockTick();

    // The pictures of the icons: Name followed by "ON" or "OFF".
    static QPixmap Picture(const QString& Name, bool On);

    QLabel* TextLabel = nullptr;
    QLabel* ClockLabel = nullptr;
    QTimer* BlinkTimer = nullptr;
    QTimer* ClockTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* createIcon(QWidget* parent, const char* name, const char* hint);
    QLabel* icon(const std::string& name) const;

    QColor FTextColor = Qt::black;
    QString FText;
    int FImageWidth = 32;
    bool FTimeVisible = true;
    bool FBlinkMessage = false;
    bool FTimersEnabled = false;
    Clock clock_;
    std::array<QLabel*, 5> icons_{};
};
