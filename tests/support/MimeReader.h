#pragma once
// Reads a received mail back into its parts, so tests look at what a mail reader would show:
// header lines unfolded, multipart bodies split at their boundary, base64 and quoted-printable
// bodies decoded.
#include <string>
#include <vector>

namespace kavio::test {

struct MimePart {
    std::vector<std::pair<std::string, std::string>> headers; // names as sent
    std::string body;                                         // decoded; empty for a multipart
    std::vector<MimePart> parts;

    // The first header of that name (letter case ignored); empty when none.
    std::string header(const std::string& name) const;
    // The media type alone, lower case ("text/html").
    std::string mediaType() const;
    // A parameter of the Content-Type header ("boundary", "charset"), quotes removed.
    std::string typeParameter(const std::string& name) const;
};

MimePart ParseMime(const std::string& message);

// Base64 to bytes; characters outside the alphabet (line breaks, padding) are skipped.
std::string DecodeBase64(const std::string& text);

} // namespace kavio::test
