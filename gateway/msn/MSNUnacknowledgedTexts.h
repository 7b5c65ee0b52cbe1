#pragma once
// The texts written to one switchboard that the server has not yet acknowledged whole, each with
// the transaction ids of the MSG commands that carry its parts. A text is through once every part
// is acknowledged and has failed at the first part refused; an answer to a part of no text held
// (told already, or never held) settles nothing.
#include "MessageElement.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class CMSNUnacknowledgedTexts {
public:
    // Texts held at once; one past them waits for room behind them. The send limit settles every
    // text at the latest TRELINK_SEND_MOST_MS (5 minutes) after its taking.
    static constexpr size_t kLimit = 64;

    bool full() const { return texts.size() >= kLimit; }
    size_t size() const { return texts.size(); }
    void add(const CMessageElement& message, std::vector<int> partIds);
    // The server's answer to the part with the transaction id: the text it settles, which then
    // leaves (its last part acknowledged, or any part refused); none when it settles nothing.
    std::optional<CMessageElement> answer(int partId, bool acknowledged);
    // Lets go of the texts whose outcome is known already.
    void forgetIf(const std::function<bool(const CMessageElement&)>& settled);
    // Every text still held; none is held afterwards.
    std::vector<CMessageElement> takeAll();

private:
    struct Text {
        CMessageElement message;
        std::vector<int> parts;
    };
    std::deque<Text> texts;
};
