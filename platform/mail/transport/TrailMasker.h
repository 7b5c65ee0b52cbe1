#pragma once
// Turns what the transfer library says into trail lines with every login hidden: PASS and APOP
// arguments, AUTH and the lines that answer its challenges, proxy authorisation headers, and
// any password (plain or base64) wherever else it shows.
#include <string>
#include <string_view>
#include <vector>

namespace kmail {

class TrailMasker {
public:
    explicit TrailMasker(std::vector<std::string> secrets);

    // Each returns one trail line per line of text: "> " sent, "< " received, "* " a note.
    std::vector<std::string> Sent(std::string_view text);
    std::vector<std::string> Received(std::string_view text);
    std::vector<std::string> Note(std::string_view text);

    static constexpr std::string_view kMask = "****";

private:
    std::string maskSent(std::string_view line);
    std::string scrub(std::string line) const;
    std::vector<std::string> lines(std::string_view text, std::string_view prefix, bool sent);

    std::vector<std::string> secrets_;
    bool inAuth_ = false;
};

} // namespace kmail
