#pragma once
// The sound module's player, on Qt Multimedia's sound effect. The effect is made at the first
// request, and a sound never interrupts one that plays.
#include <QObject>
#include <QTimer>

#include "SoundModule.h"

class QSoundEffect;

namespace vcl {

class EffectSoundPlayer final : public QObject, public ModuleSoundPlayer {
public:
    // A sound still busy after this long is taken as finished (a device that never reports).
    static constexpr int BusyLimitMs = 10000;

    EffectSoundPlayer();
    ~EffectSoundPlayer() override;

    void play(const std::string& file) override;
    bool busy() const override { return busy_; }

private:
    void finished();

    QSoundEffect* effect_ = nullptr;
    QTimer busyLimit_;
    bool busy_ = false;
};

} // namespace vcl
