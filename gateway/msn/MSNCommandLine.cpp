/*
 * Turns received bytes into MSN command lines and words, and builds outgoing lines. takeByte
 * collects bytes until CR LF, then ParseCommandLine splits the line into tokens with nextBlank and
 * copyRange. The handlers read those tokens through TokenAt and decimalValue, and the owner calls
 * clear before the next line. CMSNLineBuilder joins a verb, a transaction id and parameters, and
 * counts the id on only when the line fits.
 */
#include "MSNCommandLine.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kBlank = ' ';

} // namespace

CMSNCommandLine::Feed CMSNCommandLine::takeByte(uint8_t byte) {
    const char c = static_cast<char>(byte);
    // This check comes before the CR LF case, so an overlong line is dropped even when it ends
    // with CR LF.
    if (c == kLF && overflow_) {
        clear();
        return Feed::Dropped;
    }
    // The closing CR becomes a blank so that the split also yields the last word: "CHG 5 NLN" and
    // CR LF becomes "CHG 5 NLN ", which splits into CHG, 5 and NLN.
    if (c == kLF && !line_.empty() && line_.back() == kCR) {
        line_.back() = kBlank;
        ParseCommandLine(*this);
        return Feed::Complete;
    }
    if (overflow_)
        return Feed::Pending;
    // At most kLineSize bytes are kept. The first byte beyond that sets overflow_, and every byte
    // after it is ignored until an LF.
    if (line_.size() < kLineSize)
        line_ += c;
    else
        overflow_ = true;
    return Feed::Pending;
}

void CMSNCommandLine::clear() {
    line_.clear();
    tokens_.clear();
    overflow_ = false;
}

void ParseCommandLine(CMSNCommandLine& holder) {
    std::vector<std::string>& tokens = holder.tokens();
    const std::string& line = holder.line();
    tokens.clear();
    int start = 0;
    // Each word runs from start to the next blank. The loop ends when nextBlank finds no blank or
    // start has reached the end of the line.
    for (int p = nextBlank(line, 0); p != -1; p = nextBlank(line, start)) {
        tokens.push_back(copyRange(start, p, line, CMSNCommandLine::kLineSize));
        start = p + 1;
    }
}

std::string TokenAt(const CMSNCommandLine& holder, int index) {
    const auto& tokens = holder.tokens();
    if (index < 0 || static_cast<size_t>(index) >= tokens.size())
        return {};
    return tokens[static_cast<size_t>(index)];
}

int nextBlank(std::string_view text, int start) {
    return findByte(text, start, kBlank);
}

int findByte(std::string_view text, int start, char byte) {
    if (start < 0 || static_cast<size_t>(start) >= text.size())
        return -1;
    const size_t p = text.find(byte, static_cast<size_t>(start));
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

std::string copyRange(int start, int end, std::string_view source, size_t capacity) {
    const auto s = static_cast<size_t>(start);
    return std::string(source.substr(s, std::min(static_cast<size_t>(end) - s, capacity)));
}

std::u16string copyRange16(int start, int end, std::string_view source, size_t capacity) {
    std::u16string out;
    for (unsigned char c : copyRange(start, end, source, capacity))
        out += static_cast<char16_t>(c);
    return out;
}

std::optional<uint32_t> decimalValue(std::string_view token) {
    if (token.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Before each step value is at most UINT32_MAX, so the 64-bit product cannot wrap.
        // "4294967296" is rejected at its last digit.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<std::string> CMSNLineBuilder::build(std::string_view verb, std::string_view parameters,
                                                  bool withId, int& transactionId, bool addLineEnd) {
    std::string line(verb);
    if (withId)
        line += kBlank + std::to_string(transactionId);
    if (!parameters.empty()) {
        line += kBlank;
        line += parameters;
    }
    if (addLineEnd)
        line += "\r\n";
    if (line.size() > kSendSize)
        return std::nullopt;
    // Example: verb "VER", parameters "MSNP9 MSNP8 CVR0" and id 1 give "VER 1 MSNP9 MSNP8 CVR0"
    // with CR LF, and the id becomes 2.
    if (withId)
        ++transactionId;
    return line;
}
