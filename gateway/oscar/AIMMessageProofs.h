#pragma once
// The host's messages a connection has written and the server has not yet shown it has. A message
// goes out as one or more channel-1 messages (4/06, its pieces), each asking for the server's
// acknowledgement, and behind them an ICBM parameters request (4/04) with an id of its own, whose
// answer (4/05, the id echoed) the server sends for nothing else. A message is proven, whichever
// comes first, by:
// - the acknowledgement (4/0C) of each of its pieces, found by the piece's cookie;
// - the answer to the request behind it, or behind a later message: the server read the stream in
//   order, so it had the message before it read that request.
// A server error (4/01) naming one of its pieces' request ids fails it at once. An answer that
// names nothing awaited settles nothing (an unknown cookie, the sign-on's own request, an update
// the server sends unasked), so no answer proves a message before the server has read it; a server
// that gives neither answer leaves its messages to the send limit.
#include "MessageElement.h"
#include "OscarSentPiece.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CAIMMessageProofs {
public:
    // At most this many messages await their proof; a further one is not written while they do
    // (CAIMNetwork::sendMessage).
    static constexpr size_t kLimit = 1024;

    // Whether a message is still to be told (not failed at the send limit, say).
    using StillOpen = std::function<bool(const CMessageElement&)>;
    explicit CAIMMessageProofs(StillOpen stillOpen) : stillOpen_(std::move(stillOpen)) {}

    // Whether another message may be written: fewer than kLimit await their proof once those
    // told already are let go.
    bool room();
    // The message was written as these pieces, and the request behind them has that id.
    void written(const CMessageElement& message, std::vector<OscarSentPiece> pieces,
                 uint32_t behindRequestId);
    // Whether a piece still awaited has this cookie.
    bool awaits(uint64_t cookie) const;

    // The server's answers: the message they settle, if one still open.
    // 4/0C: the message whose last piece still awaited has this cookie is proven.
    std::optional<CMessageElement> acknowledged(uint64_t cookie);
    // 4/01: the message with a piece of this request id fails.
    std::optional<CMessageElement> refused(uint32_t requestId);
    // 4/05: the messages written before the request of this id are proven, in order.
    std::vector<CMessageElement> answered(uint32_t requestId);

    // The connection has ended: nothing more is answered (its messages the manager fails).
    void clear() { awaited_.clear(); }
    size_t size() const { return awaited_.size(); }

private:
    struct Awaited {
        // The message's ticket, without the text.
        CMessageElement message;
        // The pieces not yet acknowledged.
        std::vector<OscarSentPiece> pieces;
        uint32_t behindRequestId;
    };
    // Takes the entry out; its message if still open.
    std::optional<CMessageElement> settle(std::deque<Awaited>::iterator entry);

    StillOpen stillOpen_;
    std::deque<Awaited> awaited_;
};
