#pragma once
// The pictures an HTML body names: every img src that is a plain file name of the picture
// folder is read from there and the src becomes a cid: reference to the picture's part.
#include <string>
#include <string_view>
#include <vector>

namespace kmail {

struct InlinePicture {
    std::string fileName;
    std::string contentId; // without angle brackets
    std::string mimeType;
    std::string bytes;
};

struct HtmlWithPictures {
    std::string html;
    std::vector<InlinePicture> pictures;
};

// Names with a folder part, "..", or that are not regular files (links are not followed) stay
// as they are and bring no picture. Each file is read once however often it is named.
HtmlWithPictures EmbedPictures(std::string_view html, const std::string& folder, std::string_view idSuffix);

// The content type of a picture file by its extension; application/octet-stream when unknown.
std::string PictureType(std::string_view fileName);

} // namespace kmail
