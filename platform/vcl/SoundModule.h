#pragma once
// The sound player lives in a module of its own, libkavio_sound.so: Qt Multimedia pulls in the
// sound server's client and a library for every codec, which a program needs only at its first
// sound. The module makes its player through one C export, and the version keeps a module of
// another build from being used.
#include "SoundPlayer.h"

namespace vcl {

// The module's player: the service, and whether a sound still plays.
class ModuleSoundPlayer : public SoundPlayer {
public:
    // play is given regular files only.
    virtual bool busy() const = 0;
};

inline constexpr int SoundModuleVersion = 1;
inline constexpr char SoundModuleFile[] = "libkavio_sound.so";
inline constexpr char SoundModuleExport[] = "kavio_sound_player";
// A new player, owned by the caller, or null when the version is not the module's.
using SoundModuleFactory = ModuleSoundPlayer*(int version);

} // namespace vcl

extern "C" vcl::ModuleSoundPlayer* kavio_sound_player(int version);
