/*
 * Parses a raw mail into a tree of MimePart values. ParseMime splits the header block from the
 * body at the first blank line and unfolds continued header lines. It then either recurses into
 * each boundary-delimited section of a multipart body or decodes a leaf body by its
 * Content-Transfer-Encoding. MimePart's lookups ignore letter case through lower and trim, and
 * mediaType and typeParameter both read Content-Type.
 */
#include "MimeReader.h"

#include <algorithm>

namespace kavio::test {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

} // namespace

std::string DecodeBase64(const std::string& text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        // Bits collect six at a time and a byte leaves once eight are held: for "TWFu", T (19)
        // then W (22) give 12 bits, count drops to 4 and (1238 >> 4) & 0xFF is 77, 'M'. Only the
        // lowest count+8 bits are ever read, so bits shifted out of the unsigned do not matter.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string decodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
        } else if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += '=';
        }
    }
    return out;
}

} // namespace

std::string MimePart::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name))
            return value;
    }
    return {};
}

std::string MimePart::mediaType() const {
    const std::string type = header("Content-Type");
    // Keeps everything before the first ';', or the whole value when there is none, so "Text/HTML;
    // charset=utf-8" gives "text/html".
    return lower(trim(type.substr(0, type.find(';'))));
}

std::string MimePart::typeParameter(const std::string& name) const {
    const std::string type = header("Content-Type");
    size_t at = type.find(';');
    // Each pass takes the item between this ';' and the next. Items without '=' are skipped, and
    // for boundary="b1" the quotes are stripped to give b1.
    while (at != std::string::npos) {
        const size_t next = type.find(';', at + 1);
        const std::string item =
            trim(type.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        const size_t equals = item.find('=');
        if (equals != std::string::npos && lower(trim(item.substr(0, equals))) == lower(name)) {
            std::string value = trim(item.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        at = next;
    }
    return {};
}

MimePart ParseMime(const std::string& message) {
    MimePart part;
    // Without a blank line the whole message is header and the body is empty.
    size_t headEnd = message.find("\r\n\r\n");
    const std::string head = message.substr(0, headEnd);
    const std::string body = headEnd == std::string::npos ? "" : message.substr(headEnd + 4);
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        // A line starting with a blank continues the previous header and is joined to it with one
        // space; any other line without a colon is dropped.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !part.headers.empty()) {
            part.headers.back().second += " " + trim(line);
        } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
            part.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
        }
    }
    if (part.mediaType().starts_with("multipart/")) {
        const std::string delimiter = "--" + part.typeParameter("boundary");
        size_t start = body.find(delimiter);
        while (start != std::string::npos) {
            start += delimiter.size();
            // The delimiter followed by "--" closes the multipart. Otherwise the rest of the
            // delimiter line is skipped, and the part runs up to the CRLF that precedes the next
            // delimiter.
            if (body.compare(start, 2, "--") == 0)
                break;
            start = body.find("\r\n", start);
            if (start == std::string::npos)
                break;
            start += 2;
            const size_t next = body.find("\r\n" + delimiter, start);
            if (next == std::string::npos)
                break;
            part.parts.push_back(ParseMime(body.substr(start, next - start)));
            // Stepping past only that CRLF leaves start on the next delimiter, so the next pass
            // finds it again at once.
            start = next + 2;
        }
        return part;
    }
    // Header values were trimmed when read, so only letter case is ignored here; any other
    // encoding leaves the body as sent.
    const std::string encoding = lower(part.header("Content-Transfer-Encoding"));
    if (encoding == "base64")
        part.body = DecodeBase64(body);
    else if (encoding == "quoted-printable")
        part.body = decodeQuotedPrintable(body);
    else
        part.body = body;
    return part;
}

} // namespace kavio::test
