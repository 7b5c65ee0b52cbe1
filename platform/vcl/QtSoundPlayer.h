#pragma once
// The program's sound service, on Qt Multimedia's sound effect in the sound module (see
// SoundModule.h). The module is loaded, and the effect made, at the first sound, so a program
// that never plays one neither loads Qt Multimedia nor opens the sound device. Without the module
// every sound is silent, which is logged once.
#include "LoadedModule.h"
#include "SoundModule.h"

#include <memory>
#include <string>

namespace vcl {

class QtSoundPlayer final : public SoundPlayer {
public:
    // The module at that path; by default the one in the program's library folder.
    explicit QtSoundPlayer(std::string modulePath = win32::LoadedModule::BesideProgram(SoundModuleFile));
    ~QtSoundPlayer() override;
    QtSoundPlayer(const QtSoundPlayer&) = delete;
    QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;

    void play(const std::string& file) override;
    bool busy() const { return player_ && player_->busy(); }

private:
    ModuleSoundPlayer* player();

    std::string path_;
    win32::LoadedModule module_;
    // Made by the module, so it goes before the module does.
    std::unique_ptr<ModuleSoundPlayer> player_;
    bool tried_ = false;
};

} // namespace vcl
