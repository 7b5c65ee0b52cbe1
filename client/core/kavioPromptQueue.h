#pragma once
// What needs the user and arose inside the engine's service step (a callback): it is asked
// here after the step has returned. A box opened inside the step would run its own loop while
// the step still holds the engine, and nothing would be serviced until it closed.
#include <deque>
#include <functional>
#include <set>
#include <string>

class TkavioPromptQueue {
public:
    using TAsk = std::function<void()>;

    // Adds an ask. A key, when given, is asked once: a second ask under a key that is waiting
    // or being asked is dropped (false). OnPosted hears of the first ask after an empty spell.
    bool Post(TAsk Ask, const std::string& Key = {});
    // Asks what waits, in order, also what is posted meanwhile. Inside an ask (a box that runs
    // a loop of its own) a second Run returns at once: one question at a time.
    void Run();
    bool Waiting(const std::string& Key) const { return keys_.count(Key) != 0; }
    bool Empty() const { return asks_.empty(); }

    // Set by the window that schedules Run on its loop, outside the service step.
    std::function<void()> OnPosted;

private:
    struct Entry {
        TAsk Ask;
        std::string Key;
    };
    std::deque<Entry> asks_;
    std::set<std::string> keys_;
    bool running_ = false;
};
