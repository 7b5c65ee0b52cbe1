/*
 * Splits the queue into the actions that are due and the rest before running any, so that actions
 * queued by a firing action land in the new queue and wait for a later fire.
 */
#include "CallbackQueue.h"

#include <vector>

namespace kavio::engine {

template <class Pred>
int CallbackQueue::fireWhere(Pred pred) {
    std::vector<Action> due;
    std::deque<Item> rest;
    for (auto& item : items_) {
        if (pred(item))
            due.push_back(std::move(item.action));
        else
            rest.push_back(std::move(item));
    }
    // This is assigned before the due actions run, so items they push are appended to the new
    // queue and not overwritten by it.
    items_ = std::move(rest);
    for (auto& action : due)
        action();
    return static_cast<int>(due.size());
}

int CallbackQueue::fireService() {
    return fireWhere([](const Item& i) { return !i.onMessage; });
}

int CallbackQueue::fireMessage(unsigned message) {
    return fireWhere([message](const Item& i) { return i.onMessage && i.message == message; });
}

int CallbackQueue::serviceCount() const {
    int n = 0;
    for (const auto& i : items_)
        n += i.onMessage ? 0 : 1;
    return n;
}

} // namespace kavio::engine
