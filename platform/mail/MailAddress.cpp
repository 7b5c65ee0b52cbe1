/*
 * Reads typed address lists into name and address pairs, and checks single addresses.
 * ParseAddressList strips line breaks and cuts the text at commas outside quotes and angle
 * brackets. It trims each piece and hands it to parseEntry, which takes the address from the last
 * angle brackets (or the whole entry) and the name from unquoteName. Each address goes through
 * IsValidAddress, which checks the local part byte by byte and the domain label by label; the
 * first entry that fails stops the list.
 */
#include "MailAddress.h"

#include "MailHeader.h"

#include <optional>

namespace kmail {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool isLocalByte(unsigned char c) {
    // Space, control bytes and bytes 127 and above are refused; dots pass here, and IsValidAddress
    // checks where they stand.
    if (c <= ' ' || c >= 127)
        return false;
    return std::string_view("()<>[]:;@\\,\"").find(static_cast<char>(c)) == std::string_view::npos;
}

bool isHostByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isValidDomain(std::string_view domain) {
    if (domain.empty())
        return false;
    size_t at = 0;
    while (true) {
        const size_t dot = domain.find('.', at);
        const std::string_view label =
            domain.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
        // Each dot-separated label must be non-empty, so "a..b" and a trailing dot as in "host."
        // both fail, and no label may start or end with a hyphen.
        if (label.empty() || label.front() == '-' || label.back() == '-')
            return false;
        for (unsigned char c : label) {
            if (!isHostByte(c))
                return false;
        }
        if (dot == std::string_view::npos)
            return true;
        at = dot + 1;
    }
}

// The name as typed: surrounding quotes removed and backslash escapes undone. An unquoted
// name with specials in it is not a name.
std::optional<std::string> unquoteName(std::string_view name) {
    name = trim(name);
    // Without surrounding quotes the trimmed text is the name as it stands; it may be empty, which
    // gives an entry with no name.
    if (name.size() < 2 || name.front() != '"' || name.back() != '"') {
        if (name.find_first_of("\"@:;<>,") != std::string_view::npos)
            return std::nullopt;
        return std::string(name);
    }
    std::string out;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        // A backslash is dropped and the byte after it is kept as is; a backslash just before the
        // closing quote is kept itself.
        if (name[i] == '\\' && i + 2 < name.size())
            ++i;
        out += name[i];
    }
    return out;
}

// Splits at commas that are neither inside quotes nor inside angle brackets.
std::vector<std::string_view> splitEntries(std::string_view text) {
    std::vector<std::string_view> entries;
    bool quoted = false;
    bool bracket = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the quoted
            // run.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            bracket = true;
        } else if (c == '>') {
            bracket = false;
        } else if (c == ',' && !bracket) {
            entries.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    entries.push_back(text.substr(start));
    return entries;
}

bool parseEntry(std::string_view entry, MailAddress& out) {
    // The last '<' is taken; when there is none, the whole entry is the address and the name stays
    // empty.
    const size_t open = entry.rfind('<');
    if (open == std::string_view::npos) {
        out = {"", std::string(entry)};
        return IsValidAddress(entry);
    }
    const size_t close = entry.find('>', open);
    if (close == std::string_view::npos || !trim(entry.substr(close + 1)).empty())
        return false;
    std::optional<std::string> name = unquoteName(entry.substr(0, open));
    if (!name)
        return false;
    out.name = std::move(*name);
    out.address = std::string(trim(entry.substr(open + 1, close - open - 1)));
    return IsValidAddress(out.address);
}

} // namespace

bool IsValidAddress(std::string_view address) {
    const size_t at = address.find('@');
    // at == 0 refuses an empty local part, which also keeps front() and back() below in range.
    if (at == 0 || at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view local = address.substr(0, at);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : local) {
        if (!isLocalByte(c))
            return false;
    }
    return isValidDomain(address.substr(at + 1));
}

AddressList ParseAddressList(std::string_view text) {
    const std::string clean = StripLineBreaks(text);
    AddressList list;
    for (std::string_view entry : splitEntries(clean)) {
        entry = trim(entry);
        if (entry.empty())
            continue;
        MailAddress address;
        if (!parseEntry(entry, address))
            return {false, {}, std::string(entry)};
        list.addresses.push_back(std::move(address));
    }
    return list;
}

} // namespace kmail
