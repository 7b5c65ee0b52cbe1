/*
 * Encodes packed 8-bit RGB rows into an in-memory JPEG with libjpeg. A small owner creates the
 * compressor, points its output at a memory buffer that grows as needed, and frees both when the
 * call ends.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>

namespace kavio::engine {

namespace {

struct Compressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Compressor() {
        info.err = jpeg_std_error(&err);
        // libjpeg's default error handler ends the process; a made-up picture never fails on
        // its own, so the only errors are programming errors.
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
    }
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

} // namespace

std::string JpegWriter::encode(const std::string& rows, int width, int height, int quality) {
    // Needs at least width * height * 3 bytes, e.g. 24 for 4 x 2. Extra bytes are ignored, and a
    // size of zero or less gives an empty result.
    if (width <= 0 || height <= 0 || rows.size() < static_cast<size_t>(width) * height * 3)
        return {};
    Compressor c;
    c.info.image_width = static_cast<JDIMENSION>(width);
    c.info.image_height = static_cast<JDIMENSION>(height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(const_cast<char*>(rows.data()) + c.info.next_scanline * stride);
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    // Copied out before the Compressor's destructor frees the buffer; c.size holds the encoded
    // length once jpeg_finish_compress has run.
    return std::string(reinterpret_cast<const char*>(c.buffer), c.size);
}

} // namespace kavio::engine
