#pragma once
// Video streams the engine shows the host, by ui id: remote video of calls, the own capture
// preview, recordings and playbacks. Each service step delivers one frame of every stream
// once the frame interval has passed; a stream with a frame count ends after that many frames.
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace kavio::engine {

class Streams {
public:
    using Clock = std::chrono::steady_clock;
    // Hands one frame to the host: ui id and frame number.
    using Deliver = std::function<void(int uiId, int number)>;

    // frames < 0: until stopped. onEnd runs (inside a service step) when the count is used up.
    void start(int uiId, int frames, std::function<void()> onEnd = {});
    // Ends a stream without its end action; false when there is none.
    bool stop(int uiId);
    bool has(int uiId) const { return streams_.count(uiId) != 0; }
    // Some stream delivers frames: one not held.
    bool active() const;
    // A held stream keeps its ui id and frame count but delivers nothing until let go.
    void hold(int uiId, bool held);
    int delivered(int uiId) const;

    // Delivers the due frames; returns how long until the next frame is due.
    Clock::duration step(Clock::time_point now, const Deliver& deliver);

    std::chrono::milliseconds interval{66};
    void clear() { streams_.clear(); }

private:
    struct Stream {
        int framesLeft = -1;
        int number = 0;
        std::function<void()> onEnd;
        bool held = false;
    };
    std::map<int, Stream> streams_;
    Clock::time_point next_{};
};

} // namespace kavio::engine
