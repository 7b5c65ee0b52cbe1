#pragma once
// An HTTP/1.1 reply as a fake server writes it, with the body framed by a Content-Length line,
// by chunks, or by the end of the connection.
#include <string>
#include <utility>
#include <vector>

namespace kavio::test {

struct HttpReply {
    enum class Framing { ContentLength, Chunked, CloseDelimited };

    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Framing framing = Framing::ContentLength;
};

// The status line, the header lines ("Name: value"), the framing's own line, the empty line and
// the framed body.
std::string writeHttpReply(const HttpReply& reply);

} // namespace kavio::test
