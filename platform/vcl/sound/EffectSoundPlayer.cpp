/*
 * One QSoundEffect plays every request. busy_ is set at play and cleared by finished(), which runs
 * on whichever comes first: the effect stopping, an effect error, or the busy-limit timer.
 */
#include "EffectSoundPlayer.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace vcl {

EffectSoundPlayer::EffectSoundPlayer() {
    busyLimit_.setSingleShot(true);
    busyLimit_.setInterval(BusyLimitMs);
    connect(&busyLimit_, &QTimer::timeout, this, &EffectSoundPlayer::finished);
}

EffectSoundPlayer::~EffectSoundPlayer() = default;

void EffectSoundPlayer::play(const std::string& file) {
    // A request while busy, or on a system that lists no audio output, is dropped, and busy_ is
    // left as it was.
    if (busy_ || QMediaDevices::audioOutputs().isEmpty())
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
    // A relative path is resolved against the working directory, because a local file URL needs an
    // absolute path.
    effect_->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(file)).absoluteFilePath()));
    effect_->play();
}

void EffectSoundPlayer::finished() {
    busy_ = false;
    busyLimit_.stop();
}

} // namespace vcl
