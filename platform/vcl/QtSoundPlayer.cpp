#include "QtSoundPlayer.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace vcl {

QtSoundPlayer::QtSoundPlayer(QObject* parent) : QObject(parent) {
    busyLimit_.setSingleShot(true);
    busyLimit_.setInterval(BusyLimitMs);
    connect(&busyLimit_, &QTimer::timeout, this, &QtSoundPlayer::finished);
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const std::string& file) {
    // A sound never interrupts one that plays.
    if (busy_)
        return;
    const QString name = QString::fromStdString(file);
    if (!QFileInfo(name).isFile() || QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!effect_) {
        effect_ = new QSoundEffect(this);
        connect(effect_, &QSoundEffect::playingChanged, this, [this] {
            if (!effect_->isPlaying())
                finished();
        });
        connect(effect_, &QSoundEffect::statusChanged, this, [this] {
            if (effect_->status() == QSoundEffect::Error)
                finished();
        });
    }
    busy_ = true;
    busyLimit_.start();
    effect_->setSource(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
    effect_->play();
}

void QtSoundPlayer::finished() {
    busy_ = false;
    busyLimit_.stop();
}

} // namespace vcl
