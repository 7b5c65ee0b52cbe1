#include "kavioPromptQueue.h"

bool TkavioPromptQueue::Post(TAsk Ask, const std::string& Key) {
    if (!Ask)
        return false;
    if (!Key.empty() && !keys_.insert(Key).second)
        return false;
    const bool wasIdle = asks_.empty() && !running_;
    asks_.push_back({std::move(Ask), Key});
    if (wasIdle && OnPosted)
        OnPosted();
    return true;
}

void TkavioPromptQueue::Run() {
    if (running_)
        return;
    // Nothing an ask throws leaves the loop, so the flag is always cleared below.
    running_ = true;
    while (!asks_.empty()) {
        Entry entry = std::move(asks_.front());
        asks_.pop_front();
        try {
            entry.Ask();
        } catch (...) {
            // One ask that fails does not keep the others from being asked.
        }
        if (!entry.Key.empty())
            keys_.erase(entry.Key);
    }
    running_ = false;
}
