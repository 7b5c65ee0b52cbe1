/*
 * Turns an HttpReply into the exact bytes a fake server sends, adding the framing's own header
 * after the caller's headers, so a Content-Length or Transfer-Encoding also listed in headers
 * would go out twice.
 */
#include "HttpReply.h"

#include <cstdio>

namespace kavio::test {

std::string writeHttpReply(const HttpReply& reply) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    switch (reply.framing) {
    case HttpReply::Framing::ContentLength:
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
        break;
    case HttpReply::Framing::Chunked: {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        constexpr size_t kChunk = 512;
        // A 1200-byte body becomes chunks sized 200, 200 and b0 in hex (512, 512, 176); an empty
        // body gives only the final zero chunk.
        for (size_t at = 0; at < reply.body.size(); at += kChunk) {
            const std::string piece = reply.body.substr(at, kChunk);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        out += "0\r\n\r\n";
        break;
    }
    case HttpReply::Framing::CloseDelimited:
        // No length is sent: the client learns the body's end only when the server closes the
        // connection.
        out += "Connection: close\r\n\r\n" + reply.body;
        break;
    }
    return out;
}

} // namespace kavio::test
