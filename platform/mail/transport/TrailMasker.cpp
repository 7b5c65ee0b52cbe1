/*
 * Turns libcurl's debug text into trail lines with logins hidden. Each block is split into lines
 * with a direction prefix. Sent lines pass maskSent, which keeps a command's fixed words and masks
 * the rest; every line then passes scrub, which replaces each known secret and its base64 form.
 * inAuth_ links the two directions: an AUTH command masks every following sent line until a
 * received non-challenge reply, so calls must follow the order of the exchange.
 */
#include "TrailMasker.h"

namespace kmail {

namespace {

// Only the text is upper-cased, so prefix must be given in capitals.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Uses the standard alphabet without padding. Example: "abcd" gives "YWJjZA".
std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += digits[(bits >> count) & 63];
        }
    }
    if (count > 0)
        out += digits[(bits << (6 - count)) & 63];
    return out; // unpadded: it is looked for as a part of longer text
}

// Keeps the first words of the line (the command and its fixed arguments) and masks the rest.
std::string keepWords(std::string_view line, int words) {
    // Example: keepWords("PASS secret", 1) gives "PASS " followed by kMask. With fewer spaces than
    // words the line is kept whole, so "AUTH LOGIN" stays as it is.
    size_t at = 0;
    for (int i = 0; i < words; ++i) {
        const size_t space = line.find(' ', at);
        if (space == std::string_view::npos)
            return std::string(line);
        at = space + 1;
    }
    return std::string(line.substr(0, at)) + std::string(TrailMasker::kMask);
}

} // namespace

// The last encoded digit is dropped because it holds bits that depend on what follows the secret,
// so for "abcd" the text searched for is "YWJjZ"; secrets under four bytes are matched only as
// given.
TrailMasker::TrailMasker(std::vector<std::string> secrets) {
    for (std::string& s : secrets) {
        if (s.empty())
            continue;
        secrets_.push_back(s);
        // A secret sent base64-encoded on its own (AUTH LOGIN) shows as its own encoding.
        if (s.size() >= 4)
            secrets_.push_back(base64(s).substr(0, base64(s).size() - 1));
    }
}

std::string TrailMasker::maskSent(std::string_view line) {
    if (startsWithNoCase(line, "PASS ") || startsWithNoCase(line, "PROXY-AUTHORIZATION:") ||
        startsWithNoCase(line, "AUTHORIZATION:"))
        return keepWords(line, 1);
    if (startsWithNoCase(line, "APOP "))
        return keepWords(line, 2);
    if (startsWithNoCase(line, "AUTH ")) {
        inAuth_ = true;
        return keepWords(line, 2);
    }
    // Every sent line of an AUTH exchange is a credential or a challenge response, so it is masked
    // whole.
    if (inAuth_)
        return std::string(kMask);
    return std::string(line);
}

std::string TrailMasker::scrub(std::string line) const {
    for (const std::string& secret : secrets_) {
        size_t at;
        while ((at = line.find(secret)) != std::string::npos)
            line.replace(at, secret.size(), kMask);
    }
    return line;
}

// A trailing newline yields no empty last line, but an empty line inside the block is kept. Only
// received lines clear inAuth_; notes do not.
std::vector<std::string> TrailMasker::lines(std::string_view text, std::string_view prefix, bool sent) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string shown;
        if (sent) {
            shown = maskSent(line);
        } else {
            // A challenge keeps the exchange going; any other reply ends it.
            if (inAuth_ && prefix == "< " && !line.starts_with("334") && !line.starts_with("+ ") &&
                line != "+")
                inAuth_ = false;
            shown = std::string(line);
        }
        out.push_back(std::string(prefix) + scrub(std::move(shown)));
    }
    return out;
}

std::vector<std::string> TrailMasker::Sent(std::string_view text) {
    return lines(text, "> ", true);
}

std::vector<std::string> TrailMasker::Received(std::string_view text) {
    return lines(text, "< ", false);
}

std::vector<std::string> TrailMasker::Note(std::string_view text) {
    return lines(text, "* ", false);
}

} // namespace kmail
