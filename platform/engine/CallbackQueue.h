#pragma once
// Callbacks waiting for a service step or a host message. Firing works on a copy taken out of
// the queue, so a callback may call back into the engine and queue more work.
#include <deque>
#include <functional>

namespace kavio::engine {

class CallbackQueue {
public:
    using Action = std::function<void()>;

    void forService(Action a) { items_.push_back({false, 0, std::move(a)}); }
    void forMessage(unsigned message, Action a) { items_.push_back({true, message, std::move(a)}); }
    // Fires what waited for a service step; work queued meanwhile waits for the next one.
    int fireService();
    // Fires what waited for this message.
    int fireMessage(unsigned message);
    // Work waiting for a service step.
    int serviceCount() const;
    int count() const { return static_cast<int>(items_.size()); }
    void clear() { items_.clear(); }

private:
    struct Item {
        bool onMessage;
        unsigned message;
        Action action;
    };
    template <class Pred>
    int fireWhere(Pred pred);
    std::deque<Item> items_;
};

} // namespace kavio::engine
