/*
 * Keeps the icon's settings in fields, and update() pushes them all to a QSystemTrayIcon. Each
 * setter and each animation step calls update(). The tray icon exists only after setActive(true)
 * found a tray, so settings made earlier wait in the fields until then.
 */
#include "TrayIcon.h"

#include <QSystemTrayIcon>

namespace vcl {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    animateTimer_.setInterval(DefaultAnimateIntervalMs);
    connect(&animateTimer_, &QTimer::timeout, this, &TrayIcon::Step);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setImages(std::vector<QIcon> images) {
    images_ = std::move(images);
    // An index past the new list's end goes back to 0: with three images, index 4 becomes 0.
    if (index_ >= static_cast<int>(images_.size()))
        index_ = 0;
    update();
}

void TrayIcon::setImageIndex(int index) {
    index_ = index;
    update();
}

void TrayIcon::setHint(const QString& hint) {
    hint_ = hint;
    update();
}

void TrayIcon::setActive(bool active) {
    active_ = active;
    // The tray icon is made only where a tray is there to hold it.
    if (active_ && !tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a single click and a double click are passed on; other activation reasons are
            // ignored.
            if (reason == QSystemTrayIcon::Trigger && OnClick)
                OnClick();
            else if (reason == QSystemTrayIcon::DoubleClick && OnDblClick)
                OnDblClick();
        });
    }
    update();
}

bool TrayIcon::shown() const {
    return tray_ && tray_->isVisible();
}

void TrayIcon::setAnimate(bool animate) {
    if (animate)
        animateTimer_.start();
    else
        animateTimer_.stop();
}

void TrayIcon::Step() {
    if (images_.empty())
        return;
    // Wraps to the first image: with three images, index 2 steps to 0.
    index_ = (index_ + 1) % static_cast<int>(images_.size());
    update();
}

void TrayIcon::update() {
    if (!tray_)
        return;
    // setImageIndex stores any value, and an index outside the list keeps the image shown last.
    if (index_ >= 0 && index_ < static_cast<int>(images_.size()))
        tray_->setIcon(images_[static_cast<size_t>(index_)]);
    tray_->setToolTip(hint_);
    tray_->setVisible(active_);
}

} // namespace vcl
