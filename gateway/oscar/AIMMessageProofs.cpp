/*
 * Entries sit in the deque in write order, which answered relies on. Each server answer takes
 * entries out through settle or a range erase. stillOpen_ filters out messages already told, so a
 * settled entry yields its message only while the manager still counts it open.
 */
#include "AIMMessageProofs.h"

#include <algorithm>
#include <iterator>

bool CAIMMessageProofs::room() {
    // Pruned only once full: entries whose message is no longer open are dropped, so 1024 entries
    // with 3 closed leave 1021 and room returns true.
    if (awaited_.size() >= kLimit)
        std::erase_if(awaited_, [this](const Awaited& a) { return !stillOpen_(a.message); });
    return awaited_.size() < kLimit;
}

void CAIMMessageProofs::written(const CMessageElement& message, std::vector<OscarSentPiece> pieces,
                                uint32_t behindRequestId) {
    CMessageElement ticket(message);
    ticket.Clear();
    awaited_.push_back({std::move(ticket), std::move(pieces), behindRequestId});
}

bool CAIMMessageProofs::awaits(uint64_t cookie) const {
    return std::any_of(awaited_.begin(), awaited_.end(), [&](const Awaited& a) {
        return std::any_of(a.pieces.begin(), a.pieces.end(),
                           [&](const OscarSentPiece& p) { return p.cookie == cookie; });
    });
}

std::optional<CMessageElement> CAIMMessageProofs::settle(std::deque<Awaited>::iterator entry) {
    std::optional<CMessageElement> open;
    if (stillOpen_(entry->message))
        open = std::move(entry->message);
    awaited_.erase(entry);
    return open;
}

std::optional<CMessageElement> CAIMMessageProofs::acknowledged(uint64_t cookie) {
    for (auto entry = awaited_.begin(); entry != awaited_.end(); ++entry) {
        auto& pieces = entry->pieces;
        const auto piece = std::find_if(pieces.begin(), pieces.end(),
                                        [&](const OscarSentPiece& p) { return p.cookie == cookie; });
        if (piece == pieces.end())
            continue;
        pieces.erase(piece);
        // Only the last awaited piece settles the message: of three pieces, the first two cookies
        // return nothing.
        if (!pieces.empty())
            return std::nullopt;
        return settle(entry);
    }
    return std::nullopt;
}

std::optional<CMessageElement> CAIMMessageProofs::refused(uint32_t requestId) {
    const auto entry = std::find_if(awaited_.begin(), awaited_.end(), [&](const Awaited& a) {
        return std::any_of(a.pieces.begin(), a.pieces.end(),
                           [&](const OscarSentPiece& p) { return p.requestId == requestId; });
    });
    if (entry == awaited_.end())
        return std::nullopt;
    return settle(entry);
}

std::vector<CMessageElement> CAIMMessageProofs::answered(uint32_t requestId) {
    std::vector<CMessageElement> proven;
    const auto last = std::find_if(awaited_.begin(), awaited_.end(),
                                   [&](const Awaited& a) { return a.behindRequestId == requestId; });
    if (last == awaited_.end())
        return proven;
    // The matched entry and every earlier one are proven: with behind ids 10, 11 and 12, an answer
    // naming 11 proves the first two and leaves 12; closed ones are erased untold.
    const auto end = std::next(last);
    for (auto it = awaited_.begin(); it != end; ++it) {
        if (stillOpen_(it->message))
            proven.push_back(std::move(it->message));
    }
    awaited_.erase(awaited_.begin(), end);
    return proven;
}
