/*
 * Keeps the installed service in a function-local static pointer, and sounds() answers with a
 * silent player while that pointer is null.
 */
#include "SoundPlayer.h"

namespace vcl {

namespace {

class SilentPlayer final : public SoundPlayer {
public:
    void play(const std::string&) override {}
};

SoundPlayer*& current() {
    static SoundPlayer* player = nullptr;
    return player;
}

} // namespace

SoundPlayer& sounds() {
    static SilentPlayer silent;
    return current() ? *current() : silent;
}

SoundPlayer* setSounds(SoundPlayer* player) {
    SoundPlayer* old = current();
    current() = player;
    return old;
}

} // namespace vcl
