#pragma once
// The program's icon in the system tray: an image list, the shown image, an animated state
// that cycles the images, a hint, and click and double-click events. On a desktop without a
// tray nothing is shown and nothing fires.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QSystemTrayIcon;

namespace vcl {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultAnimateIntervalMs = 500;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    void setImages(std::vector<QIcon> images);
    // The shown image's index in the image list.
    void setImageIndex(int index);
    int imageIndex() const { return index_; }
    void setHint(const QString& hint);

    // Shown in the tray while active (where there is a tray).
    void setActive(bool active);
    bool active() const { return active_; }
    // Whether the icon is in a tray now.
    bool shown() const;

    // While animated, the image steps through the list every interval.
    void setAnimate(bool animate);
    bool animate() const { return animateTimer_.isActive(); }
    void setAnimateInterval(int ms) { animateTimer_.setInterval(ms); }
    // One animation step; the timer calls it.
    void Step();

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

private:
    void update();

    std::vector<QIcon> images_;
    int index_ = 0;
    QString hint_;
    bool active_ = false;
    QTimer animateTimer_;
    QSystemTrayIcon* tray_ = nullptr;
};

} // namespace vcl
