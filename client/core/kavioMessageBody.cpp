/*
 * Splits and builds message bodies that can hold a plain part and an HTML part, each wrapped in
 * its own marks. Parse fills Plain, Extended and IsExtended from Raw, and CutToPart cuts a
 * caller's string down to one part in place. Assemble goes the other way and escapes mark text
 * inside each part. AppendForwardedLayer adds a forwarded message as HTML when the body has a
 * closing body tag, and as plain text otherwise.
 */
#include "kavioMessageBody.h"

#include <optional>
#include <utility>

namespace {

const std::string PlainStart = "<plain>";
const std::string PlainEnd = "</plain>";
const std::string ExtendedStart = "<extended>";
const std::string ExtendedEnd = "</extended>";

// Where the text after the first start mark up to the first end mark that follows it lies;
// none when either is missing.
std::optional<std::pair<size_t, size_t>> partOf(const std::string& text, const std::string& start,
                                                const std::string& end) {
    size_t from = text.find(start);
    if (from == std::string::npos)
        return std::nullopt;
    from += start.size();
    const size_t to = text.find(end, from);
    if (to == std::string::npos)
        return std::nullopt;
    return std::pair{from, to};
}

// That text; empty when either mark is missing.
std::string textBetween(const std::string& text, const std::string& start, const std::string& end) {
    const auto part = partOf(text, start, end);
    return part ? text.substr(part->first, part->second - part->first) : std::string();
}

// The part of an HTML text inside its body element: after the first "<BODY" tag, up to
// "</BODY>"; the whole text when it has no body tag.
std::string bodyContent(const std::string& html) {
    size_t tag = html.find("<BODY");
    if (tag == std::string::npos)
        return html;
    size_t open = html.find('>', tag);
    // A "<BODY" without a closing ">" gives an empty result, not the raw tag text.
    if (open == std::string::npos)
        return {};
    ++open;
    size_t close = html.find("</BODY>", open);
    return close == std::string::npos ? html.substr(open) : html.substr(open, close - open);
}

} // namespace

void TkavioMessageBody::SetRaw(std::string text) {
    Raw = std::move(text);
    Parse();
}

void TkavioMessageBody::Parse() {
    Extended.clear();
    // Only the extended start mark decides the form. A body with plain marks but no extended mark
    // is taken whole as plain text, marks included.
    IsExtended = Raw.find(ExtendedStart) != std::string::npos;
    if (!IsExtended) {
        Plain = Raw;
        return;
    }
    Extended = textBetween(Raw, ExtendedStart, ExtendedEnd);
    // A missing mark, or an end mark that comes only before its start, leaves that part empty. It
    // does not fall back to Raw.
    Plain = textBetween(Raw, PlainStart, PlainEnd);
}

bool TkavioMessageBody::CutToPart(std::string& Raw, bool Html) {
    if (Raw.find(ExtendedStart) == std::string::npos)
        return false;
    const auto part = Html ? partOf(Raw, ExtendedStart, ExtendedEnd) : partOf(Raw, PlainStart, PlainEnd);
    // The body is extended but lacks the asked part, so the string is emptied and true is still
    // returned.
    if (!part) {
        Raw.clear();
        return true;
    }
    // The end is cut first so that part->first still points at the same bytes for the second
    // erase. For example, in "<plain>hi</plain>" erase(9) leaves "<plain>hi", then erase(0, 7)
    // leaves "hi".
    Raw.erase(part->second);
    Raw.erase(0, part->first);
    return true;
}

std::string TkavioMessageBody::ShortText() const {
    constexpr size_t MaxCharacters = 75;
    std::string line;
    line.reserve(Plain.size());
    for (char c : Plain)
        if (c != '\r' && c != '\n')
            line += c;
    const char* const blanks = " \t\f\v";
    const size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "[No Text Included]";
    // Blanks are trimmed only at the ends. Line breaks were removed before this, not replaced, so
    // "a\nb" reads "ab".
    line = line.substr(first, line.find_last_not_of(blanks) - first + 1);
    size_t characters = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        // A UTF-8 continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
            continue;
        // Only lead bytes are counted. On reaching the 76th one, the line is cut just before it,
        // so at most 75 whole UTF-8 characters stay and none is split.
        if (characters++ == MaxCharacters) {
            line.resize(at);
            break;
        }
    }
    return line;
}

std::string TkavioMessageBody::EscapeMarks(const std::string& text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void TkavioMessageBody::AppendEscaped(std::string& out, const std::string& text) {
    // One pass: a part may be a long HTML document full of other tags.
    static const std::pair<const std::string*, const char*> Marks[] = {{&ExtendedStart, "< extended >"},
                                                                       {&PlainStart, "< plain >"},
                                                                       {&ExtendedEnd, "< /extended >"},
                                                                       {&PlainEnd, "< /plain >"}};
    size_t from = 0;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        for (const auto& [mark, escaped] : Marks)
            if (text.compare(at, mark->size(), *mark) == 0) {
                out.append(text, from, at - from);
                out += escaped;
                from = at + mark->size();
                // Setting at to the byte before the resume point makes the loop's next find start
                // right after the mark. The text between matches is copied with one append.
                at = from - 1;
                break;
            }
    }
    out.append(text, from, std::string::npos);
}

std::string TkavioMessageBody::Assemble(const std::string& plain, const std::string& html, bool plainOnly) {
    // With plainOnly the text goes out as it is: no marks, no escaping, and html is ignored.
    if (plainOnly)
        return plain;
    std::string body;
    body.reserve(plain.size() + html.size() + 64);
    body += PlainStart;
    AppendEscaped(body, plain);
    body += PlainEnd;
    body += ExtendedStart;
    AppendEscaped(body, html);
    body += ExtendedEnd;
    return body;
}

std::string TkavioMessageBody::EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TkavioMessageBody::AppendForwardedLayer(std::string& body, const std::string& layerBody,
                                             const std::string& creatorHex, const std::string& creatorName) {
    const std::string inner = bodyContent(layerBody);
    // Only the first exact, case-sensitive "</BODY>" is used. A body without it gets the
    // plain-text layer.
    size_t close = body.find("</BODY>");
    if (close == std::string::npos) {
        // The name comes from the creator: it must not be able to add marks to the body.
        body += "\r\n\r\nForwarded Message originally created by:\r\n" + creatorHex + " (" +
                EscapeMarks(creatorName) + ")\r\n---\r\n" + inner;
        return;
    }
    // 7 is the length of "</BODY>". The tag is replaced by the heading, the layer's body content
    // and a new closing tag, so the forwarded part lands inside the body.
    body.replace(close, 7,
                 "<p><b><font face=\"Arial\">Forwarded Message originally created by:<br>" + creatorHex +
                     " (" + EscapeHtml(creatorName) + ")</font></b></p>" + inner + "</BODY>");
}
