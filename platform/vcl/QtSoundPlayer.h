#pragma once
// The program's sound service, on Qt Multimedia's sound effect. The effect is made at the
// first request, so a program that never plays a sound never opens the sound device.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "SoundPlayer.h"

class QSoundEffect;

namespace vcl {

class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // A sound still busy after this long is taken as finished (a device that never reports).
    static constexpr int BusyLimitMs = 10000;

    explicit QtSoundPlayer(QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    void play(const std::string& file) override;
    bool busy() const { return busy_; }

private:
    void finished();

    QSoundEffect* effect_ = nullptr;
    QTimer busyLimit_;
    bool busy_ = false;
};

} // namespace vcl
