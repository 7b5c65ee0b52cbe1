/*
 * Rewrites an HTML body so that pictures it names from a local folder become inline parts.
 * EmbedPictures scans a lowercased copy for img tags, findSrc locates each src value, and
 * readPicture loads the named file. Lowercasing keeps every byte in place, so offsets found in the
 * copy slice the original text. Each new file gets a numbered Content-ID, and every src naming it
 * is replaced by a cid: reference while the text around it is copied unchanged.
 */
#include "HtmlImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace kmail {

namespace {

// Works on ASCII only, byte for byte, so lengths and offsets stay equal to the input's.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// Refuses a slash, ".", "..", or an embedded NUL that would cut the path short.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// An empty folder leaves the name relative to the working directory. O_NOFOLLOW makes a symbolic
// link fail to open, and fstat then rejects anything that is not a regular file. A read error
// discards what was read, while an empty regular file yields an empty string rather than nothing.
std::optional<std::string> readPicture(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.emplace();
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes->append(buffer, static_cast<size_t>(n));
        if (n < 0)
            bytes.reset();
    }
    ::close(fd);
    return bytes;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of the src attribute inside one tag: its offset and length in the text.
std::optional<std::pair<size_t, size_t>> findSrc(std::string_view html, size_t tagStart, size_t tagEnd) {
    const std::string tag = lower(html.substr(tagStart, tagEnd - tagStart));
    size_t at = 0;
    while ((at = tag.find("src", at)) != std::string::npos) {
        // Only an src preceded by white space counts, so data-src is skipped; the tag begins with
        // "<img", so a match never sits at 0.
        const bool wordStart = at > 0 && isSpace(tag[at - 1]);
        size_t p = at + 3;
        at = p;
        if (!wordStart)
            continue;
        while (p < tag.size() && isSpace(tag[p]))
            ++p;
        // An src not followed by "=" is passed over and the search goes on.
        if (p >= tag.size() || tag[p] != '=')
            continue;
        ++p;
        while (p < tag.size() && isSpace(tag[p]))
            ++p;
        if (p >= tag.size())
            return std::nullopt;
        // A quoted value runs to the matching quote and an unquoted one to white space; adding
        // tagStart turns offsets in tag into offsets in html. Example: for <img alt=a src="b.png">
        // the pair covers b.png without its quotes.
        if (tag[p] == '"' || tag[p] == '\'') {
            const size_t close = tag.find(tag[p], p + 1);
            if (close == std::string::npos)
                return std::nullopt;
            return std::make_pair(tagStart + p + 1, close - p - 1);
        }
        size_t end = p;
        while (end < tag.size() && !isSpace(tag[end]) && tag[end] != '>')
            ++end;
        return std::make_pair(tagStart + p, end - p);
    }
    return std::nullopt;
}

} // namespace

// Takes the extension after the last dot and compares it without case: "Logo.PNG" gives image/png,
// and a name with no dot gives octet-stream.
std::string PictureType(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    const std::string ext = dot == std::string_view::npos ? "" : lower(fileName.substr(dot + 1));
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "png")
        return "image/png";
    if (ext == "gif")
        return "image/gif";
    if (ext == "bmp")
        return "image/bmp";
    return "application/octet-stream";
}

HtmlWithPictures EmbedPictures(std::string_view html, const std::string& folder, std::string_view idSuffix) {
    HtmlWithPictures out;
    const std::string lowered = lower(html);
    size_t copied = 0;
    size_t at = 0;
    while ((at = lowered.find("<img", at)) != std::string::npos) {
        const size_t tagEnd = lowered.find('>', at);
        // A tag without its closing > stops the scan, and the rest is copied as it stands.
        if (tagEnd == std::string::npos)
            break;
        const auto src = findSrc(html, at, tagEnd);
        // The next search starts at this tag's end, so each img tag is handled once.
        at = tagEnd;
        if (!src)
            continue;
        const std::string name(html.substr(src->first, src->second));
        if (!isPlainName(name))
            continue;
        auto known = std::find_if(out.pictures.begin(), out.pictures.end(),
                                  [&](const InlinePicture& p) { return p.fileName == name; });
        // A name seen before reuses its part without reading the file again; an unreadable name is
        // left in the HTML as it was.
        if (known == out.pictures.end()) {
            std::optional<std::string> bytes = readPicture(folder, name);
            if (!bytes)
                continue;
            // Numbered by order of first appearance among readable pictures: part1.<suffix>,
            // part2.<suffix>, and so on.
            const std::string id =
                "part" + std::to_string(out.pictures.size() + 1) + "." + std::string(idSuffix);
            out.pictures.push_back({name, id, PictureType(name), std::move(*bytes)});
            known = out.pictures.end() - 1;
        }
        // Copies the text from the end of the last replaced value up to this src value, then puts
        // the reference in its place.
        out.html.append(html.substr(copied, src->first - copied));
        out.html += "cid:" + known->contentId;
        copied = src->first + src->second;
    }
    out.html.append(html.substr(copied));
    return out;
}

} // namespace kmail
