/*
 * Holds the answers a script gave for engine calls, keyed by call name, and hands them to Trace
 * when a call runs. Results come in two kinds: queued ones, used up one per call, and set ones
 * that stay. Out-values and lists are keyed by call and out name and are read without being used
 * up. Failures are queued reasons, each used up once. clear wipes all of it.
 */
#include "ScriptedResults.h"

namespace kavio::engine {

// For example, after setResult("x",5) and queueResult("x",1), the calls get 1, then 5 every time
// after. A queue emptied this way stays in the map, which is why its emptiness is checked.
std::optional<long long> ScriptedResults::takeResult(const std::string& call) {
    auto q = once_.find(call);
    if (q != once_.end() && !q->second.empty()) {
        const long long v = q->second.front();
        q->second.pop_front();
        return v;
    }
    auto s = sticky_.find(call);
    if (s != sticky_.end())
        return s->second;
    return std::nullopt;
}

std::optional<long long> ScriptedResults::outNumber(const std::string& call, const std::string& out) const {
    // Out-values are not removed when read, so every call sees the same one until it is replaced
    // or cleared.
    auto it = numbers_.find({call, out});
    return it == numbers_.end() ? std::nullopt : std::optional<long long>(it->second);
}

std::optional<std::string> ScriptedResults::outText(const std::string& call, const std::string& out) const {
    auto it = texts_.find({call, out});
    return it == texts_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<dwyco_script::Rows> ScriptedResults::outList(const std::string& call,
                                                           const std::string& out) const {
    auto it = lists_.find({call, out});
    return it == lists_.end() ? std::nullopt : std::optional<dwyco_script::Rows>(it->second);
}

std::optional<std::string> ScriptedResults::takeFailure(const std::string& call) {
    auto it = failures_.find(call);
    // A call with no failure left gives nullopt, and the call goes on as usual.
    if (it == failures_.end() || it->second.empty())
        return std::nullopt;
    std::string reason = std::move(it->second.front());
    it->second.pop_front();
    return reason;
}

void ScriptedResults::clear() {
    // All six maps are emptied, so set and queued scripting are both gone after a reset.
    sticky_.clear();
    once_.clear();
    numbers_.clear();
    texts_.clear();
    lists_.clear();
    failures_.clear();
}

} // namespace kavio::engine
