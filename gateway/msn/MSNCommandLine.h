#pragma once
// The MSN line format shared by the dispatch, notification and switchboard connections: received
// bytes assembled into a line and split into words, and the text routines the handlers read
// those words with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CMSNCommandLine {
public:
    static constexpr size_t kLineSize = 600;

    enum class Feed {
        Pending,  // the byte belongs to a line still being received
        Complete, // CR LF ended a line: its words are ready
        Dropped,  // LF ended a line that did not fit, which is dropped whole
    };

    // Takes one received byte. An LF that does not follow a CR, and a CR that is not followed by
    // an LF, are ordinary bytes. A line longer than kLineSize is dropped up to its LF, so one bad
    // line never jams the receiver.
    Feed takeByte(uint8_t byte);
    // Empties the line and its words once the line has been handled.
    void clear();
    // Bytes of a line have come, and not its end.
    bool isBegun() const { return !line_.empty() || overflow_; }

    // The received line, its closing CR turned into a blank.
    const std::string& line() const { return line_; }
    std::vector<std::string>& tokens() { return tokens_; }
    const std::vector<std::string>& tokens() const { return tokens_; }

private:
    std::string line_;
    std::vector<std::string> tokens_;
    bool overflow_ = false;
};

// Splits the holder's line at its blanks; bytes after the last blank form no word.
void ParseCommandLine(CMSNCommandLine& holder);
// The word at the index, or an empty word for any index outside the line.
std::string TokenAt(const CMSNCommandLine& holder, int index);
// The first blank at or after start, or -1.
int nextBlank(std::string_view text, int start);
// The first occurrence of the byte at or after start, or -1.
int findByte(std::string_view text, int start, char byte);
// The source's bytes start up to end (excluded), cut to the capacity.
std::string copyRange(int start, int end, std::string_view source, size_t capacity);
// The same, each byte widened to one unit.
std::u16string copyRange16(int start, int end, std::string_view source, size_t capacity);
// The decimal value of a word of digits; none for an empty word, any other byte, or a value past
// 32 bits.
std::optional<uint32_t> decimalValue(std::string_view token);

// Builds one command line: the verb, with-id the blank and the transaction id (then counted on),
// a blank and the parameters when there are any, and CR LF unless the verb carries its own
// payload. None, with the id untouched, when the line would not fit kSendSize.
class CMSNLineBuilder {
public:
    static constexpr size_t kSendSize = 1500;
    static std::optional<std::string> build(std::string_view verb, std::string_view parameters, bool withId,
                                            int& transactionId, bool addLineEnd);
};
