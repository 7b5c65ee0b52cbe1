#pragma once
// The sound service: every sound the programs play goes through it, so tests record what
// would have played and never need a sound device.
#include <string>

namespace vcl {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing the wave file and returns at once. A request while a sound plays is
    // dropped; a missing or bad file, or a machine without a sound device, plays nothing.
    virtual void play(const std::string& file) = 0;
};

// The service in force; until a program or a test installs one, a silent one stands in.
SoundPlayer& sounds();
// Installs a service (not owned) and returns the one it replaces; nullptr restores the silent one.
SoundPlayer* setSounds(SoundPlayer* player);

} // namespace vcl
