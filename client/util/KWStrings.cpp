/*
 * The KWStrings routines: search results from std::string's 0-based find become 1-based positions
 * through toPos. TextBetween searches case-folded copies but cuts its answer out of the original
 * with Mid. StripHTML runs RemoveTagBlocks before dropping tags and blank lines, and RandomString
 * draws its bytes through KernelRandom::Fill.
 */
#include "KWStrings.h"

#include "KernelRandom.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace KWStrings {

namespace {

// Folds only A to Z and never changes the length, so a position found in the folded copy is the
// same position in the original.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// npos becomes 0 (not found); index 0 becomes position 1.
int toPos(size_t index) {
    return index == std::string::npos ? 0 : static_cast<int>(index) + 1;
}

bool isSpaceOnly(std::string_view line) {
    for (char c : line)
        if (c != ' ')
            return false;
    return true;
}

} // namespace

int CountOf(const std::string& S, const std::string& Sub) {
    if (Sub.empty())
        return 0;
    int count = 0;
    // The next search starts after the match, so "aaaa" holds "aa" twice, not three times.
    for (size_t at = S.find(Sub); at != std::string::npos; at = S.find(Sub, at + Sub.size()))
        ++count;
    return count;
}

int PosFrom(const std::string& S, const std::string& Sub, int From) {
    if (Sub.empty())
        return 0;
    if (From < 1)
        From = 1;
    if (static_cast<size_t>(From) > S.size())
        return 0;
    // The answer counts within the tail: S "abcabc", Sub "c" and From 4 search "abc" and give 3,
    // not 6.
    return toPos(std::string_view(S).substr(static_cast<size_t>(From) - 1).find(Sub));
}

std::string TextBetween(const std::string& S, const std::string& StartMark, const std::string& EndMark,
                        bool IgnoreCase) {
    std::string s = IgnoreCase ? lowerAscii(S) : S;
    std::string start = IgnoreCase ? lowerAscii(StartMark) : StartMark;
    std::string end = IgnoreCase ? lowerAscii(EndMark) : EndMark;
    int p1 = start.empty() ? 0 : toPos(s.find(start));
    if (p1 == 0)
        return {};
    int from = p1 + static_cast<int>(start.size());
    // EndMark is searched from the start, not after StartMark: in "x]a[y]" with "[" and "]", p1 is
    // 4, from is 5 and p2 is 2, so the result is empty.
    int p2 = end.empty() ? 0 : toPos(s.find(end));
    if (p2 == 0 || p2 < from)
        return {};
    // "a[bc]d" with "[" and "]" gives p1 2, from 3 and p2 5, so Mid(S, 3, 2) returns "bc" in its
    // original case.
    return Mid(S, from, p2 - from);
}

std::string Left(const std::string& S, int N) {
    std::string_view s(S);
    s = s.substr(0, s.find('\0'));
    if (N >= 0)
        s = s.substr(0, static_cast<size_t>(N));
    return std::string(s);
}

std::string Mid(const std::string& S, int From, int Count) {
    const int64_t len = static_cast<int64_t>(S.size());
    int64_t from = From;
    // "abc" with From 9 and Count 2 gives "ab".
    if (from > len)
        from = 1;
    if (from < 1 || Count < 0 || from + Count - 1 > len)
        return {};
    return S.substr(static_cast<size_t>(from - 1), static_cast<size_t>(Count));
}

std::string Right(const std::string& S, int N) {
    if (N < 1 || static_cast<size_t>(N) > S.size())
        return {};
    return S.substr(S.size() - static_cast<size_t>(N));
}

bool SplitAt(const std::string& S, char Ch, std::string& Before, std::string& After) {
    Before.clear();
    After.clear();
    if (S.empty())
        return false;
    size_t at = S.find(Ch);
    if (at == std::string::npos) {
        Before = S;
        return true;
    }
    Before = S.substr(0, at);
    After = S.substr(at + 1);
    return true;
}

std::string RandomString(int N) {
    static constexpr std::string_view alphabet = "abcdefghjkmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ123456789";
    static_assert(alphabet.size() == 58);
    // Bytes at or above the largest multiple of 58 are thrown away, so every letter is equally likely.
    constexpr unsigned limit = 256 - 256 % alphabet.size();
    std::string result;
    if (N < 1)
        return result;
    result.reserve(static_cast<size_t>(N));
    unsigned char buf[64];
    while (result.size() < static_cast<size_t>(N)) {
        if (!KernelRandom::Fill(buf, sizeof buf))
            throw std::runtime_error("no random bytes available");
        for (unsigned char b : buf) {
            // limit is 232, four times 58, so bytes 0 to 231 give each letter four values; bytes
            // left over in the last buffer are discarded.
            if (b >= limit)
                continue;
            result.push_back(alphabet[b % alphabet.size()]);
            if (result.size() == static_cast<size_t>(N))
                break;
        }
    }
    return result;
}

std::string RemoveTagBlocks(const std::string& S, const std::string& Tag) {
    const std::string open = "<" + upperAscii(Tag);
    const std::string close = "</" + upperAscii(Tag);
    std::string result = S;
    // Each pass removes the first remaining block and folds again, because the erase shifts every
    // later position. "a<head>x</head>b" with Tag head gives p 1 and q 8, so 8 + 6 + 1 - 1 = 14
    // bytes go, leaving "ab".
    for (;;) {
        std::string upper = upperAscii(result);
        size_t p = upper.find(open);
        if (p == std::string::npos)
            return result;
        size_t q = upper.find(close, p);
        // The closing tag is taken as exactly "</" + Tag + ">".
        result.erase(p, q == std::string::npos ? std::string::npos : q + close.size() + 1 - p);
    }
}

std::string StripHTML(const std::string& S) {
    const std::string t = RemoveTagBlocks(RemoveTagBlocks(S, "script"), "head");
    std::string text;
    text.reserve(t.size());
    bool inTag = false;
    // Everything from a '<' to the next '>' is dropped; an unclosed '<' drops the rest, and a '>'
    // outside a tag is kept.
    for (char c : t) {
        if (c == '<')
            inTag = true;
        else if (c == '>' && inTag)
            inTag = false;
        else if (!inTag)
            text.push_back(c);
    }

    std::string result;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (!isSpaceOnly(line))
            result.append(line).append("\r\n");
        if (end == std::string_view::npos)
            break;
        // CR LF counts as one break and a lone CR or LF as one each, so "a\r\r\nb" gives an empty
        // middle line, which is dropped.
        size_t skip = (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
        rest.remove_prefix(end + skip);
    }
    return result;
}

} // namespace KWStrings
