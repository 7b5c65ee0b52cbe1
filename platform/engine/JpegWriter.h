#pragma once
// Encodes pictures the engine makes up (profile pictures, picture attachments) as JPEG.
#include <string>

namespace kavio::engine {

class JpegWriter {
public:
    // rows: height rows of width * 3 bytes, taken as given (first row first, R,G,B order);
    // empty on failure.
    static std::string encode(const std::string& rows, int width, int height, int quality = 85);
};

} // namespace kavio::engine
