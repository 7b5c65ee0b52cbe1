// The module's one export: a new player, when the loader was built with the same version.
#include "EffectSoundPlayer.h"

extern "C" __attribute__((visibility("default"))) vcl::ModuleSoundPlayer* kavio_sound_player(int version) {
    return version == vcl::SoundModuleVersion ? new vcl::EffectSoundPlayer : nullptr;
}
