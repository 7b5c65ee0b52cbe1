#pragma once
// What a script asked calls to give back: results, out-values, lists and failures.
#include "dwyco_script.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace kavio::engine {

class ScriptedResults {
public:
    void setResult(const std::string& call, long long v) { sticky_[call] = v; }
    void queueResult(const std::string& call, long long v) { once_[call].push_back(v); }
    void setOut(const std::string& call, const std::string& out, long long v) { numbers_[{call, out}] = v; }
    void setOutText(const std::string& call, const std::string& out, std::string t) {
        texts_[{call, out}] = std::move(t);
    }
    void setOutList(const std::string& call, const std::string& out, dwyco_script::Rows rows) {
        lists_[{call, out}] = std::move(rows);
    }
    void failNext(const std::string& call, std::string reason) {
        failures_[call].push_back(std::move(reason));
    }

    // The scripted result of one call (a queued one is used up).
    std::optional<long long> takeResult(const std::string& call);
    std::optional<long long> outNumber(const std::string& call, const std::string& out) const;
    std::optional<std::string> outText(const std::string& call, const std::string& out) const;
    std::optional<dwyco_script::Rows> outList(const std::string& call, const std::string& out) const;
    // The reason of a scripted failure of this call, used up.
    std::optional<std::string> takeFailure(const std::string& call);
    void clear();

private:
    using Key = std::pair<std::string, std::string>;
    std::map<std::string, long long> sticky_;
    std::map<std::string, std::deque<long long>> once_;
    std::map<Key, long long> numbers_;
    std::map<Key, std::string> texts_;
    std::map<Key, dwyco_script::Rows> lists_;
    std::map<std::string, std::deque<std::string>> failures_;
};

} // namespace kavio::engine
