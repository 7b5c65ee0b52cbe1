/*
 * Hands out compositions and views from one shared counter, so no id is used by both while they
 * live. clear drops every entry and restarts the counter at 1.
 */
#include "Compositions.h"

namespace kavio::engine {

Composition& Compositions::make() {
    const int id = next_++;
    Composition& c = comps_[id];
    c.id = id;
    return c;
}

Composition* Compositions::find(int id) {
    auto it = comps_.find(id);
    return it == comps_.end() ? nullptr : &it->second;
}

View& Compositions::makeView() {
    const int id = next_++;
    View& v = views_[id];
    v.id = id;
    return v;
}

View* Compositions::findView(int id) {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : &it->second;
}

void Compositions::clear() {
    comps_.clear();
    views_.clear();
    next_ = 1;
}

} // namespace kavio::engine
