/*
 * Keeps streams in a map by ui id and paces them by one shared due time. step delivers one frame
 * to each stream that is not held through the host's Deliver function. It ends streams whose count
 * reaches zero and runs their end action. start replaces, stop removes without the end action, and
 * hold pauses a stream.
 */
#include "Streams.h"

#include <algorithm>
#include <vector>

namespace kavio::engine {

void Streams::start(int uiId, int frames, std::function<void()> onEnd) {
    // Starting an id that already runs replaces it. The frame number goes back to 0 and the old
    // end action is dropped without running.
    streams_[uiId] = Stream{frames, 0, std::move(onEnd)};
}

bool Streams::stop(int uiId) {
    return streams_.erase(uiId) != 0;
}

int Streams::delivered(int uiId) const {
    auto it = streams_.find(uiId);
    // This is the number of frames delivered so far, which is also the number the next frame will
    // get. An unknown id gives 0.
    return it == streams_.end() ? 0 : it->second.number;
}

bool Streams::active() const {
    return std::any_of(streams_.begin(), streams_.end(), [](const auto& s) { return !s.second.held; });
}

void Streams::hold(int uiId, bool held) {
    if (auto it = streams_.find(uiId); it != streams_.end())
        it->second.held = held;
}

Streams::Clock::duration Streams::step(Clock::time_point now, const Deliver& deliver) {
    // With no active stream, next_ is left alone. So after a pause, the first step delivers at
    // once if its due time has passed.
    if (!active())
        return Clock::duration::zero();
    if (now < next_)
        return next_ - now;
    // The next due time counts from now, not from the old due time, so a late step does not
    // deliver a burst to catch up.
    next_ = now + interval;
    // A frame's receiver may end streams or start new ones: walk a copy of the ids.
    std::vector<int> ids;
    for (const auto& [id, s] : streams_)
        ids.push_back(id);
    for (int id : ids) {
        auto it = streams_.find(id);
        if (it == streams_.end() || it->second.held)
            continue;
        // Frames are numbered from 0.
        const int number = it->second.number++;
        // A negative count means no limit and is left alone. With frames = 2 the count goes 1 then
        // 0, ending the stream after two frames. A count of 0 is not decremented and also ends the
        // stream after the first frame.
        if (it->second.framesLeft > 0)
            --it->second.framesLeft;
        deliver(id, number);
        // The stream is looked up again because deliver may have stopped or replaced it. A
        // replacement's fresh count is the one tested.
        it = streams_.find(id);
        if (it == streams_.end() || it->second.framesLeft != 0)
            continue;
        // The stream is erased before its end action runs, so the action can start a new stream
        // under the same id without it being erased.
        auto onEnd = std::move(it->second.onEnd);
        streams_.erase(it);
        if (onEnd)
            onEnd();
    }
    return interval;
}

} // namespace kavio::engine
