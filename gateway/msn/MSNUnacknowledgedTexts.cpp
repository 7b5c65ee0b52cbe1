/*
 * Keeps the texts sent on one switchboard in a deque, in the order they were added, each with the
 * transaction ids of its parts. answer looks a text up by part id and hands it back once it is
 * settled; forgetIf and takeAll empty the deque in other ways.
 */
#include "MSNUnacknowledgedTexts.h"

#include <algorithm>
#include <utility>

void CMSNUnacknowledgedTexts::add(const CMessageElement& message, std::vector<int> partIds) {
    texts.push_back({message, std::move(partIds)});
}

std::optional<CMessageElement> CMSNUnacknowledgedTexts::answer(int partId, bool acknowledged) {
    // A linear search over every text's parts; the first text holding the id is taken.
    const auto text = std::find_if(texts.begin(), texts.end(), [&](const Text& t) {
        return std::find(t.parts.begin(), t.parts.end(), partId) != t.parts.end();
    });
    if (text == texts.end())
        return std::nullopt;
    // A refusal settles the text at once, whatever parts remain. An acknowledgement only strikes
    // off its own id: with parts 5 and 6, acknowledging 5 returns none, and acknowledging 6 then
    // returns the text.
    if (acknowledged) {
        text->parts.erase(std::find(text->parts.begin(), text->parts.end(), partId));
        if (!text->parts.empty())
            return std::nullopt;
    }
    // Moved out before the erase, because the erase invalidates the iterator.
    CMessageElement settled = std::move(text->message);
    texts.erase(text);
    return settled;
}

void CMSNUnacknowledgedTexts::forgetIf(const std::function<bool(const CMessageElement&)>& settled) {
    std::erase_if(texts, [&](const Text& t) { return settled(t.message); });
}

std::vector<CMessageElement> CMSNUnacknowledgedTexts::takeAll() {
    std::vector<CMessageElement> out;
    for (Text& t : texts)
        out.push_back(std::move(t.message));
    texts.clear();
    return out;
}
