#pragma once
// A map by key whose values are numbered as they are put in, so that the values put in after a
// number are found without walking the others. Numbers only grow, also across clear(): a number
// handed out before is below every value put in later.
#include <cstdint>
#include <map>
#include <vector>

namespace kavio::engine {

template <class Key, class Value>
class NumberedMap {
public:
    using Map = std::map<Key, Value>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    // The value of that key, made when missing, for the caller to set: either way it takes the
    // next number. A value changed through an iterator keeps its number.
    Value& operator[](const Key& key) {
        auto [it, added] = values_.try_emplace(key);
        std::uint64_t& number = numbers_[key];
        if (!added)
            byNumber_.erase(number);
        number = ++last_;
        byNumber_.emplace(number, it);
        return it->second;
    }

    iterator find(const Key& key) { return values_.find(key); }
    const_iterator find(const Key& key) const { return values_.find(key); }
    iterator begin() { return values_.begin(); }
    iterator end() { return values_.end(); }
    const_iterator begin() const { return values_.begin(); }
    const_iterator end() const { return values_.end(); }
    size_t size() const { return values_.size(); }

    iterator erase(iterator it) {
        auto number = numbers_.find(it->first);
        byNumber_.erase(number->second);
        numbers_.erase(number);
        return values_.erase(it);
    }
    void clear() {
        byNumber_.clear();
        numbers_.clear();
        values_.clear();
    }

    // The number the last value put in took; 0 before any.
    std::uint64_t last() const { return last_; }
    // The values put in after that number (and still here), in the order they came.
    std::vector<const Value*> since(std::uint64_t number) const {
        std::vector<const Value*> out;
        for (auto it = byNumber_.upper_bound(number); it != byNumber_.end(); ++it)
            out.push_back(&it->second->second);
        return out;
    }

private:
    Map values_;
    std::map<Key, std::uint64_t> numbers_;
    std::map<std::uint64_t, iterator> byNumber_;
    std::uint64_t last_ = 0;
};

} // namespace kavio::engine
