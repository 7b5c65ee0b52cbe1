#pragma once
// The own-info answers (1/0F) a connection awaits: one for each request of ours that the server
// answers with one, in the order the requests were written. Those requests are the own-info
// requests (1/0E: the sign-on's, each keep-alive's and the one sent behind each message) and the
// own status changes (1/1E, which servers answer with the own info as it now stands). The writer
// tells each one as it writes it. An answer to the request behind a message shows that the server
// has read the message, which came before it: the message is proven written. The other entries
// prove nothing; they keep their place, so that their answers are not taken for a message's.
//
// Servers answer in the order of the requests, but not every one echoes the request's id (one
// answers every own-info request with id 0). An answer with request id R is matched so:
// - R with the high bit set marks a SNAC the server sends unasked (an update of its own): it
//   answers nothing.
// - R naming an awaited request answers that one, the first with that id; those before it are
//   done with too: in order their answers would have come first, so none is coming.
// - Any other R (0, or an id of the server's choosing) answers the oldest awaited request (one
//   given up counts).
// - With nothing awaited, any answer is an update of the server's own and answers nothing.
// So an answer never proves a message whose own request comes after the one it answers. An update
// sent unasked with id 0 while a request is awaited cannot be told from an answer; servers mark
// theirs. A server that answers status changes with nothing, or only with marked updates, while
// answering own-info requests with id 0, has its messages proven one answer late, never early.
#include "MessageElement.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CAIMOwnInfoAnswers {
public:
    // At most this many awaited answers keep their entry. A further request makes the oldest
    // one give its entry up, its message (if still waiting) failing, but it still counts as an
    // answer to come first, so the order holds: a server that leaves this many requests
    // unanswered is not answering them.
    static constexpr size_t kLimit = 1024;

    // Whether a message is still to be told (not failed at the send limit, say); the entry of one
    // that is not keeps its place but lets the message go.
    using StillOpen = std::function<bool(const CMessageElement&)>;
    explicit CAIMOwnInfoAnswers(StillOpen stillOpen) : stillOpen_(std::move(stillOpen)) {}

    // A request the server answers with 1/0F has been written. Returns the message given up to
    // make room, if one was still waiting: it fails.
    std::optional<CMessageElement> asked(uint32_t requestId);
    // The request just asked, with that id, is the one behind the message: its answer proves it.
    void proves(uint32_t requestId, const CMessageElement& message);
    // A 1/0F with that request id has come: the messages it proves written, in order.
    std::vector<CMessageElement> answered(uint32_t requestId);
    // The connection has ended: nothing more is answered (its messages the manager fails).
    void clear() {
        awaited_.clear();
        givenUp_ = 0;
        settled_ = 0;
    }

    size_t awaited() const { return awaited_.size() + givenUp_; }
    // Messages still waiting for their proof.
    size_t messages() const;

    static constexpr uint32_t kServerOwnBit = 0x80000000;

private:
    struct Awaited {
        uint32_t requestId;
        // The message it proves (its ticket, without the text); none for the other requests, or
        // once its message is told.
        std::optional<CMessageElement> message;
    };
    // Lets the messages go that are told already.
    void dropTold();

    StillOpen stillOpen_;
    // Answers still to come ahead of awaited_, whose entries were given up.
    size_t givenUp_ = 0;
    std::deque<Awaited> awaited_;
    // The first entries, this many, hold no message still to be told.
    size_t settled_ = 0;
};
