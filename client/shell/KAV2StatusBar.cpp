#include "KAV2StatusBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "VclTag.h"

#include <algorithm>

namespace {

constexpr int MinImageWidth = 24;
constexpr int BlinkIntervalMs = 500;
constexpr int ClockIntervalMs = 1000;
constexpr int ClockWidth = 100;
constexpr QSize PictureSize(24, 17);
const char* const IconProperty = "statusIcon";

void setActive(QTimer* timer, bool on) {
    if (!on)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
}

bool isZoneSeparator(QChar c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A format's text without its zone fields (runs of "t"), each with its brackets and the commas
// and blanks before it. Scanned by hand: a pattern would load the regular-expression engine at
// every start for the clock's first tick.
QString withoutZone(const QString& part) {
    QString out;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < part.size();) {
        if (part[i] != 't') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < part.size() && part[end] == 't')
            ++end;
        if (end < part.size() && (part[end] == ')' || part[end] == ']'))
            ++end;
        qsizetype start = i;
        if (start > kept && (part[start - 1] == '(' || part[start - 1] == '['))
            --start;
        while (start > kept && isZoneSeparator(part[start - 1]))
            --start;
        out += part.mid(kept, start - kept);
        kept = i = end;
    }
    return out + part.mid(kept);
}

// The locale's long time format without its time-zone field: the clock shows the time as the
// system's long time format does, and a zone name would take the status text's room. The zone
// goes with its brackets and the comma or blanks before it; quoted literals stay as they are.
QString longTimeFormat(const QLocale& locale) {
    const QStringList parts = locale.timeFormat(QLocale::LongFormat).split('\'');
    QString format;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            format += '\'';
        // Even parts lie outside quotes.
        format += i % 2 == 0 ? withoutZone(parts[i]) : parts[i];
    }
    return format.trimmed();
}

// The bar is 22 pixels high and shares the window's 482 with five icons and the clock: its
// labels use the small 8-point face the panel was laid out for, so a toolbar hint fits whole.
constexpr int LabelPointSize = 8;

QFont tahoma(const QFont& base) {
    QFont f = base;
    f.setFamily("Tahoma");
    f.setPointSize(LabelPointSize);
    return f;
}

void drawCamera(QPainter& p, const QColor& c) {
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3, 5, 13, 9), 2, 2);
    const QPointF lens[] = {{16, 9}, {21, 5}, {21, 14}};
    p.drawPolygon(lens, 3);
}

void drawDnd(QPainter& p, const QColor& c) {
    p.setBrush(c);
    p.drawEllipse(QRectF(5, 1.5, 14, 14));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 7.5, 8, 2));
}

void drawMic(QPainter& p, const QColor& c) {
    p.setBrush(c);
    p.drawRoundedRect(QRectF(9, 1, 6, 10), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 4, 12, 10), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 14), QPointF(12, 16));
}

void drawSpeaker(QPainter& p, const QColor& c) {
    p.setBrush(c);
    const QPointF cone[] = {{4, 6}, {8, 6}, {13, 2}, {13, 15}, {8, 11}, {4, 11}};
    p.drawPolygon(cone, 6);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(12, 4, 6, 9), -60 * 16, 120 * 16);
    p.drawArc(QRectF(12, 1, 10, 15), -60 * 16, 120 * 16);
}

void drawMessage(QPainter& p, const QColor& c) {
    p.setBrush(c);
    p.drawRect(QRectF(3, 3.5, 18, 11));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3, 3.5), QPointF(12, 10), QPointF(21, 3.5)}));
}

} // namespace

QPixmap TKAV2StatusBar::Picture(const QString& Name, bool On) {
    QPixmap pixmap(PictureSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // On: the subject's colour; off: grey.
    const QColor fill = !On                ? QColor(150, 150, 150)
                        : Name == "DND"    ? QColor(210, 40, 40)
                        : Name == "QM"     ? QColor(240, 190, 40)
                        : Name == "CAMERA" ? QColor(40, 120, 210)
                                           : QColor(40, 160, 70);
    p.setPen(QPen(fill.darker(170), 1));
    if (Name == "CAMERA")
        drawCamera(p, fill);
    else if (Name == "DND")
        drawDnd(p, fill);
    else if (Name == "MIC")
        drawMic(p, fill);
    else if (Name == "SPEAKER")
        drawSpeaker(p, fill);
    else
        drawMessage(p, fill);
    return pixmap;
}

TKAV2StatusBar::TKAV2StatusBar(QWidget* parent, Clock clock)
    : QStatusBar(parent),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {
    setObjectName("sbMain");
    setSizeGripEnabled(false);
    setFixedHeight(25);
    setStyleSheet("QStatusBar { border: 1px inset palette(mid); } QStatusBar::item { border: none; }");
    setProperty("skinDataName", "statuspanel");

    TextLabel = new QLabel(this);
    TextLabel->setObjectName("TextLabel");
    TextLabel->setTextFormat(Qt::PlainText);
    TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextLabel->setFont(tahoma(font()));
    TextLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(TextLabel, 1);

    // The icons and the clock sit side by side at the right edge, with no gaps between them: the
    // status text gets all the room they leave.
    auto* items = new QWidget(this);
    items->setObjectName("pnlItems");
    auto* row = new QHBoxLayout(items);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    addPermanentWidget(items);

    // Laid out from the left: QM, SPEAKER, MIC, DND, CAMERA, then the clock.
    icons_ = {createIcon(items, "CAMERA", "Toggle Camera Pause"),
              createIcon(items, "DND", "Toggle Do Not Disturb"), createIcon(items, "MIC", "Outgoing Audio"),
              createIcon(items, "SPEAKER", "Incoming Audio"), createIcon(items, "QM", "Show Message Center")};
    for (auto it = icons_.rbegin(); it != icons_.rend(); ++it)
        row->addWidget(*it);

    ClockLabel = new QLabel(items);
    ClockLabel->setObjectName("ClockLabel");
    ClockLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ClockLabel->setMinimumWidth(ClockWidth);
    ClockLabel->setFont(tahoma(font()));
    row->addWidget(ClockLabel);

    BlinkTimer = new QTimer(this);
    BlinkTimer->setObjectName("BlinkTimer");
    BlinkTimer->setInterval(BlinkIntervalMs);
    connect(BlinkTimer, &QTimer::timeout, this, &TKAV2StatusBar::BlinkTick);

    ClockTimer = new QTimer(this);
    ClockTimer->setObjectName("ClockTimer");
    ClockTimer->setInterval(ClockIntervalMs);
    connect(ClockTimer, &QTimer::timeout, this, &TKAV2StatusBar::ClockTick);
    ClockTimer->start();

    ClockTick();
}

TKAV2StatusBar::~TKAV2StatusBar() {
    BlinkTimer->stop();
    ClockTimer->stop();
}

QLabel* TKAV2StatusBar::createIcon(QWidget* parent, const char* name, const char* hint) {
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setProperty(IconProperty, true);
    vcl::setTag(image, 0);
    image->setToolTip(hint);
    image->setAlignment(Qt::AlignCenter);
    image->setFixedWidth(FImageWidth);
    image->setMouseTracking(true);
    image->installEventFilter(this);
    image->setPixmap(Picture(name, false));
    return image;
}

QLabel* TKAV2StatusBar::icon(const std::string& name) const {
    for (QLabel* image : icons_)
        if (image->objectName().toStdString() == name)
            return image;
    return nullptr;
}

void TKAV2StatusBar::SetItemState(const std::string& ItemName, bool bOn) {
    if (QLabel* image = icon(ItemName)) {
        image->setPixmap(Picture(image->objectName(), bOn));
        vcl::setTag(image, bOn ? 1 : 0);
    }
}

bool TKAV2StatusBar::ItemState(const std::string& ItemName) const {
    const QLabel* image = icon(ItemName);
    return image && vcl::tag(image) == 1;
}

void TKAV2StatusBar::SetText(const QString& Value) {
    FText = Value;
    TextLabel->setText("  " + Value);
}

void TKAV2StatusBar::SetTextColor(const QColor& Value) {
    FTextColor = Value;
    QPalette pal = TextLabel->palette();
    pal.setColor(QPalette::WindowText, Value);
    TextLabel->setPalette(pal);
}

void TKAV2StatusBar::SetTimeVisible(bool Value) {
    ClockLabel->setVisible(Value);
    FTimeVisible = Value;
    setActive(ClockTimer, Value);
}

void TKAV2StatusBar::SetTimersEnabled(bool Value) {
    FTimersEnabled = Value;
    setActive(ClockTimer, Value);
}

void TKAV2StatusBar::SetBlinkMessage(bool Value) {
    FBlinkMessage = Value;
    setActive(BlinkTimer, Value);
}

void TKAV2StatusBar::SetImageWidth(int Value) {
    FImageWidth = Value < MinImageWidth ? MinImageWidth : Value;
    for (QLabel* image : icons_)
        image->setFixedWidth(FImageWidth);
}

void TKAV2StatusBar::BlinkTick() {
    SetItemState("QM", !ItemState("QM"));
}

void TKAV2StatusBar::ClockTick() {
    if (!ClockLabel)
        return;
    const QDateTime now = clock_();
    const QLocale locale;
    ClockLabel->setText("  " + locale.toString(now.date(), QLocale::ShortFormat) + " " +
                        locale.toString(now.time(), longTimeFormat(locale)) + " ");
    // The clock sizes itself to its text; the status text gives way first.
    ClockLabel->setMinimumWidth(std::max(ClockWidth, ClockLabel->sizeHint().width()));
}

bool TKAV2StatusBar::eventFilter(QObject* watched, QEvent* event) {
    auto* image = qobject_cast<QLabel*>(watched);
    if (!image || !image->property(IconProperty).toBool())
        return QStatusBar::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        image->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (OnItemClick)
            OnItemClick(this, image->objectName().toStdString(), vcl::tag(image) == 1);
        return true;
    }
    if (event->type() == QEvent::MouseMove && OnStatus)
        OnStatus(image->toolTip().toStdString());
    return QStatusBar::eventFilter(watched, event);
}
