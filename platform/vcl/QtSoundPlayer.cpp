/*
 * Plays a sound file through a player made by a module loaded on first use; player() tries the
 * load once and records that in tried_, so a failure is reported once and later sounds return
 * silently.
 */
#include "QtSoundPlayer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vcl {

QtSoundPlayer::QtSoundPlayer(std::string modulePath) : path_(std::move(modulePath)) {}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const std::string& file) {
    // A missing file loads nothing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return;
    if (ModuleSoundPlayer* p = player())
        p->play(file);
}

ModuleSoundPlayer* QtSoundPlayer::player() {
    if (tried_)
        return player_.get();
    tried_ = true;
    std::string why;
    SoundModuleFactory* factory = nullptr;
    if (std::optional<std::string> failed = module_.Open(path_, SoundModuleExport, factory)) {
        why = *failed;
    } else if (player_.reset(factory(SoundModuleVersion)); !player_) {
        why = path_ + " is of another version";
        module_.Close();
    } else {
        return player_.get();
    }
    std::fprintf(stderr, "kavio: sound player not loaded, sounds are silent: %s\n", why.c_str());
    return nullptr;
}

} // namespace vcl
