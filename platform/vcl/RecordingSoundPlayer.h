#pragma once
// A sound service for tests: keeps the files asked for, in order, and plays nothing. It is
// installed while it lives.
#include <string>
#include <vector>

#include "SoundPlayer.h"

namespace vcl {

class RecordingSoundPlayer final : public SoundPlayer {
public:
    RecordingSoundPlayer() : previous_(setSounds(this)) {}
    ~RecordingSoundPlayer() override { setSounds(previous_); }
    RecordingSoundPlayer(const RecordingSoundPlayer&) = delete;
    RecordingSoundPlayer& operator=(const RecordingSoundPlayer&) = delete;

    void play(const std::string& file) override { played.push_back(file); }

    std::vector<std::string> played;

private:
    SoundPlayer* previous_;
};

} // namespace vcl
