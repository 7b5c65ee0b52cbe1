/*
 * Drives one HTTP request at a time for a subclass. sendRequest takes the subclass's path and
 * header lines and hands them to the worker thread, and meByteReceived collects the reply bytes
 * into a fixed buffer. ConnectionFailed, which the worker calls, then retries, gives up, or parses
 * the collected bytes. The state field records how far the current request got: only Received
 * makes ConnectionFailed treat the buffer as a reply, and each parsed reply lands in the shared
 * response before responseReceived runs.
 */
#include "OrbiHTTPClient.h"

#include "LogMask.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Case-insensitive name match of equal lengths, so "set-cookie" matches "Set-Cookie". Each char
// goes through unsigned char because tolower is undefined for negative values other than EOF.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only space and tab count as blanks here; callers test CR and LF themselves where line breaks
// matter.
bool isBlank(uint8_t byte) {
    return byte == ' ' || byte == '\t';
}

} // namespace

COrbiHTTPClient::COrbiHTTPClient(IEventSink* logSink) : CBaseClass(logSink) {}

// The worker goes first: its thread is joined and its late messages dropped before anything
// else of the client is freed.
COrbiHTTPClient::~COrbiHTTPClient() {
    worker.reset();
}

void COrbiHTTPClient::createWorker() {
    // Every setter and the start of a request check for the worker and do nothing without it, so
    // this must run first.
    worker = std::make_unique<CHttpRequestThread>(this);
}

void COrbiHTTPClient::setServerName(const TDesC8& host) {
    if (!worker || host.Length() >= host.MaxLength())
        return;
    std::string text = host.toString();
    // find gives npos when there is no zero byte, and min then keeps the whole text; "host.a\0xx"
    // becomes "host.a".
    text.resize(std::min(text.size(), text.find('\0')));
    worker->setServer(std::move(text));
}

void COrbiHTTPClient::setPort(uint16_t port) {
    if (worker)
        worker->setPort(port);
}

void COrbiHTTPClient::setHttpsRoute(CHttpsRoute route) {
    if (worker)
        worker->setRoute(std::move(route));
}

void COrbiHTTPClient::hideHeaderInLog(std::string name) {
    hiddenHeaders.push_back(std::move(name));
}

void COrbiHTTPClient::resetRequests() {
    attempts = 0;
    receiveBuffer.Zero();
    overflowLogged = false;
    response.Clear();
}

void COrbiHTTPClient::sendRequest() {
    state = State::Building;
    // The attempt is counted before the headers are built, so a request whose headers fail still
    // counts as one.
    ++attempts;
    TFixedBuf8<kPathSize> path;
    getObjectPath(path);
    std::string headers;
    if (!getRequestHeaders(headers)) {
        requestFailed();
        return;
    }
    // Running is set even without a worker, in which case nothing is started and no reply comes.
    state = State::Running;
    if (!worker)
        return;
    worker->setObject(path.toString());
    worker->setHeaders(std::move(headers));
    startWorker();
}

void COrbiHTTPClient::reconnect() {
    printLog("COrbiHTTPClient: reconnecting");
    // Logs the number of the attempt about to start: after the first failed attempt, attempts is 1
    // and 2 is logged.
    printNumber(attempts + 1);
    ++attempts;
    startWorker();
}

void COrbiHTTPClient::abortRequest() {
    if (worker)
        worker->stop();
}

void COrbiHTTPClient::startWorker() {
    // Each request parses only its own reply.
    receiveBuffer.Zero();
    // Cleared with the buffer so that each reply can log its own overflow once.
    overflowLogged = false;
    if (worker)
        worker->start();
}

void COrbiHTTPClient::meByteReceived(uint8_t byte) {
    // Any byte at all marks the request answered, so the following ConnectionFailed parses instead
    // of retrying.
    state = State::Received;
    if (receiveBuffer.Length() < receiveBuffer.MaxLength()) {
        receiveBuffer.Append(byte);
    } else if (!overflowLogged) {
        overflowLogged = true;
        printLog("COrbiHTTPClient: ReceivedData is Full");
    }
}

void COrbiHTTPClient::ConnectionFailed(int) {
    if (state != State::Received) {
        // Without a worker the failure is default-built, and its empty reason skips the log line.
        const CHttpsFailure failure = worker ? worker->lastFailure() : CHttpsFailure{};
        if (!failure.reason.empty())
            printLog("COrbiHTTPClient: no reply from " + (worker ? worker->getServer() : std::string()) +
                     ": " + failure.reason);
        // A server that cannot be verified stays so: no second try is made.
        if (attempts >= kMaxAttempts || failure.untrusted)
            requestFailed();
        else
            reconnect();
        return;
    }
    // The reply is copied out before parsing because responseReceived may start a new request,
    // whose startWorker zeroes receiveBuffer.
    const TFixedBuf8<kReceiveSize> reply(receiveBuffer);
    receiveBuffer.Zero();
    printLog("Receive Data:");
    printLog(replyForLog(reply));
    int position = 0;
    // Handles several replies in one buffer. For "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody", the first
    // pass returns the position of "body"; the next pass finds no "HTTP" there, gets -1, and the
    // loop stops.
    while (position < reply.Length()) {
        position = parseResponses(reply, position);
        if (position == -1)
            break;
        responseReceived();
        // A request started from the answer has its own reply to come.
        if (state != State::Received)
            break;
    }
}

int COrbiHTTPClient::findHeaderSeparator(const TDesC8& buffer, int lineStart, int lineEnd) {
    // findFrom searches from lineStart through the rest of the buffer, so a colon found on a later
    // line lies past lineEnd and is rejected.
    const int colon = findFrom(TDes8(":"), lineStart, buffer);
    return colon != -1 && colon < lineEnd ? colon : -1;
}

int COrbiHTTPClient::parseResponses(const TDesC8& buffer, int start) {
    // Cleared first, so a reply that fails to parse leaves an empty response rather than the
    // previous one.
    response.Clear();
    const int length = buffer.Length();
    const uint8_t* b = buffer.Ptr();
    // A negative start is treated as 0.
    int position = std::max(start, 0);
    // Skips blanks and CR/LF left between two replies before looking for the next status line.
    while (position < length && (isBlank(b[position]) || b[position] == '\r' || b[position] == '\n'))
        ++position;
    if (length - position < 4 || std::string_view(reinterpret_cast<const char*>(b + position), 4) != "HTTP")
        return -1;
    const TDes8 newline("\n");
    // The status line is never split; the loop starts at the line after its LF.
    int lf = findFrom(newline, position, buffer);
    while (lf != -1) {
        const int line = getPosAfterEnter(lf);
        lf = findFrom(newline, line, buffer);
        const int lineEnd = lf == -1 ? length : lf;
        int contentEnd = lineEnd;
        if (contentEnd > line && b[contentEnd - 1] == '\r')
            --contentEnd;
        // The empty line ends the headers. The result is the position after its LF, or the buffer
        // length when the buffer ends there without an LF.
        if (contentEnd == line)
            return lf == -1 ? length : lf + 1;
        if (const int colon = findHeaderSeparator(buffer, line, contentEnd); colon != -1) {
            int value = colon + 1;
            while (value < contentEnd && isBlank(b[value]))
                ++value;
            // The name runs from the line start to the colon untrimmed; the value has leading
            // blanks skipped but keeps trailing ones.
            response.setName(b + line, colon - line);
            response.setValue(b + value, contentEnd - value);
            response.commit();
        }
    }
    // No empty line was found, so the whole buffer counts as consumed.
    return length;
}

std::string COrbiHTTPClient::replyForLog(const TDesC8& reply) const {
    const std::string text = reply.toString();
    std::string out;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        // Each piece keeps its own LF; the last piece without one runs to the text's end.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view whole(text.data() + line, end - line);
        const size_t colon = whole.find(':');
        const bool hidden =
            colon != std::string_view::npos &&
            std::any_of(hiddenHeaders.begin(), hiddenHeaders.end(),
                        [&](const std::string& name) { return sameName(whole.substr(0, colon), name); });
        if (hidden) {
            // "Authorization: Bearer x\r\n" with Authorization hidden becomes "Authorization: "
            // plus kLogMask plus "\r\n". The whole text before the first ":" is compared, leading
            // blanks included.
            out.append(whole.substr(0, colon + 1)).append(" ").append(std::string_view(kLogMask));
            out.append(whole.ends_with("\r\n") ? "\r\n" : whole.ends_with("\n") ? "\n" : "");
        } else {
            out.append(whole);
        }
        line = end;
    }
    return out;
}
