/*
 * Runs the Passport 1.4 login over HTTPS for the MSN notification server. create builds the client
 * and hides the ticket and cookie headers from the log; start chooses the login host from the
 * login's domain and sends the first request. getRequestHeaders builds the Authorization line from
 * the login, the password and the server's challenge, which setChallenge stores.
 * analyzeReceivedData reads the da-status in Authentication-Info: "redir" follows Location to
 * another login host within the redirect limit, "success" hands the from-PP ticket to sendTicket,
 * and every other outcome ends in OurAuthFaild.
 */
#include "MSNAuthMain.h"

#include "HexText.h"

#include "HttpsGet.h"
#include "PassportHosts.h"

#include <algorithm>

namespace {

// Letters and digits stay; every other byte becomes "%" and two upper-case hex digits, so no
// value can end its field (",") or its line.
std::string percentEncode(std::string_view text) {
    // For example '@' (0x40) becomes "%40" and '.' becomes "%2E"; bytes of 0x80 and up are encoded
    // as well, since the loop reads them as unsigned.
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hexDigitUpper(c >> 4);
            out += hexDigitUpper(c);
        }
    }
    return out;
}

// Any byte below 0x20, CR and LF included; bytes of 0x80 and up are not counted, because each is
// compared as unsigned.
bool hasControlBytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A value longer than size is dropped rather than cut: the field keeps what it held before, which
// is empty at construction, so an over-long login or password later makes getRequestHeaders return
// false.
void storeIfFits(std::string& field, const std::string& value, size_t size) {
    if (value.size() <= size)
        field = value;
}

constexpr const char* kPrefix = "CMSNAuthMain::analyzeReceivedData(): ";

} // namespace

// Creates the worker before hiding either header from the log.
std::unique_ptr<CMSNAuthMain> CMSNAuthMain::create(const std::string& login, const std::string& password,
                                                   IMSNAuthSink* notificationServer, IEventSink* logSink) {
    std::unique_ptr<CMSNAuthMain> auth(new CMSNAuthMain(login, password, notificationServer, logSink));
    auth->createWorker();
    // The answer's ticket and cookies never reach the log.
    auth->hideHeaderInLog("Authentication-Info");
    auth->hideHeaderInLog("Set-Cookie");
    return auth;
}

// The host, port and path start at the mail login values; start replaces the host before any
// request is sent.
CMSNAuthMain::CMSNAuthMain(const std::string& login, const std::string& password,
                           IMSNAuthSink* notificationServer, IEventSink* logSink)
    : COrbiHTTPClient(logSink), notificationServer(notificationServer), host(passport::kMailLoginHost),
      port(passport::kLoginPort), objectPath(passport::kLoginPath) {
    // The parameters shadow the members, so this-> selects the fields.
    storeIfFits(this->login, login, kLoginSize);
    storeIfFits(this->password, password, kPasswordSize);
}

void CMSNAuthMain::setChallenge(const std::string& challenge) {
    storeIfFits(this->challenge, challenge, kChallengeSize);
}

// Takes everything after the first '@': "a@b@c" gives "b@c", and a login without '@' gives an
// empty string.
std::string CMSNAuthMain::getDomain(const std::string& login) {
    const size_t at = login.find('@');
    return at == std::string::npos ? std::string() : login.substr(at + 1);
}

// The partner list is checked before the mail domain; any other domain gets the general login
// host.
std::string_view CMSNAuthMain::hostForDomain(const std::string& domain) {
    if (std::find(passport::kPartnerDomains.begin(), passport::kPartnerDomains.end(), domain) !=
        passport::kPartnerDomains.end())
        return passport::kPartnerLoginHost;
    if (domain == passport::kMailDomain)
        return passport::kMailLoginHost;
    return passport::kGeneralLoginHost;
}

void CMSNAuthMain::parseLocation(const std::string& location, std::string& host, std::string& path) {
    const size_t scheme = location.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t slash = location.find('/', hostStart);
    if (slash == std::string::npos) {
        host.clear();
        path.clear();
        return;
    }
    host = location.substr(hostStart, slash - hostStart);
    path = location.substr(slash);
}

void CMSNAuthMain::start() {
    // Every login starts afresh: its own host, the login path, three attempts, an empty reply.
    host = hostForDomain(getDomain(login));
    objectPath = passport::kLoginPath;
    // Resetting the count gives each login the full redirect allowance again.
    redirects = 0;
    resetRequests();
    request();
}

void CMSNAuthMain::request() {
    // setServerName takes a fixed buffer, so the host is copied into one that holds kHostSize + 1
    // bytes.
    TFixedBuf8<kHostSize + 1> server;
    server.Copy(reinterpret_cast<const uint8_t*>(host.data()), static_cast<int>(host.size()));
    setServerName(server);
    setPort(static_cast<uint16_t>(port));
    // The connection is opened before the request is queued on it.
    connect();
    sendRequest();
}

void CMSNAuthMain::getObjectPath(TDes8& path) {
    // Cleared first, so the path replaces whatever the caller's buffer held.
    path.Zero();
    path.Append(reinterpret_cast<const uint8_t*>(objectPath.data()), static_cast<int>(objectPath.size()));
}

bool CMSNAuthMain::getRequestHeaders(std::string& headers) {
    // The challenge and host come from the servers: neither may add a line of its own.
    if (login.empty() || password.empty() || hasControlBytes(challenge) || hasControlBytes(host))
        return false;
    // The challenge is appended raw after the last comma, not percent-encoded, which is why
    // control bytes in it are refused above; an empty challenge passes that check. "Host:" is
    // followed directly by the host, with no space.
    headers = "Authorization: Passport1.4 OrgVerb=GET,OrgURL=" + percentEncode(passport::kOrgUrl) +
              ",sign-in=" + percentEncode(login) + ",pwd=" + percentEncode(password) + "," + challenge +
              "\r\n"
              "User-Agent: MSMSGS\r\n"
              "Host:" +
              host +
              "\r\n"
              "Connection: Keep-Alive\r\n"
              "Cache-Control: no-cache\r\n"
              "\r\n";
    return true;
}

void CMSNAuthMain::requestFailed() {
    // Without a sink, a failure is only logged.
    if (notificationServer)
        notificationServer->OurAuthFaild();
}

void CMSNAuthMain::fail(const std::string& logLine) {
    printLog(logLine);
    requestFailed();
}

void CMSNAuthMain::analyzeReceivedData() {
    const CHTTPMessage& answer = getResponse();
    const int info = answer.findHeader(TDes8("Authentication-Info"));
    if (info == -1) {
        fail(std::string(kPrefix) + "Not Find Authentication-Info");
        return;
    }
    const std::string value = answer.getHeaderValue(info).toString();
    static constexpr std::string_view kStatus = "Passport1.4 da-status=";
    const size_t at = value.find(kStatus);
    if (at == std::string::npos) {
        fail(std::string(kPrefix) + "DAStatusStart==-1");
        return;
    }
    const size_t statusStart = at + kStatus.size();
    const size_t comma = value.find(',', statusStart);
    // When there is no comma, comma - statusStart wraps to a huge value and min limits the status
    // to kStatusSize characters of the rest; "da-status=success,from-PP=..." gives "success".
    const std::string status = value.substr(statusStart, std::min(comma - statusStart, kStatusSize));
    if (status == "redir") {
        followRedirect();
    } else if (status == "success") {
        takeTicket(value);
    } else {
        printLog(std::string(kPrefix) + "Unknown DAStatus");
        // The unknown status text itself becomes the second log line.
        fail(status);
    }
}

// The address is checked first for size, form and being new, then against the login host list,
// then against the redirect count.
void CMSNAuthMain::followRedirect() {
    const CHTTPMessage& answer = getResponse();
    std::string newHost, newPath;
    if (const int location = answer.findHeader(TDes8("Location")); location != -1)
        parseLocation(answer.getHeaderValue(location).toString(), newHost, newPath);
    // An address that is cut, malformed or the current one again cannot be followed.
    const bool usable = newHost.size() <= kLocationPartSize && newPath.size() <= kLocationPartSize &&
                        isValidHttpsTarget(newHost, newPath) && (newHost != host || newPath != objectPath);
    if (!usable) {
        fail(std::string(kPrefix) + "HostName==_L8(\"\") || URI==_L8(\"\")");
        return;
    }
    // Every request carries the password: it goes to the login hosts only, and not forever.
    if (std::find(passport::kLoginHosts.begin(), passport::kLoginHosts.end(), newHost) ==
        passport::kLoginHosts.end()) {
        fail(std::string(kPrefix) + "redirect to " + newHost + ", which is no login host");
        return;
    }
    // The count rises before the comparison, so the redirect after the kMaxRedirects-th one fails.
    if (++redirects > passport::kMaxRedirects) {
        fail(std::string(kPrefix) + "more than " + std::to_string(passport::kMaxRedirects) + " redirects");
        return;
    }
    // Only an address that passed every check replaces the current one before the new request.
    host = newHost;
    objectPath = newPath;
    request();
}

void CMSNAuthMain::takeTicket(const std::string& value) {
    static constexpr std::string_view kFrom = "from-PP=";
    const size_t at = value.find(kFrom);
    if (at == std::string::npos) {
        fail(std::string(kPrefix) + "AuthAnswerStart==-1");
        return;
    }
    // The opening quote is skipped.
    const size_t start = at + kFrom.size() + 1;
    // For from-PP='abc' the search starts after the quote and returns "abc"; a start index past
    // the end also makes find return npos, which fails below.
    const size_t end = value.find('\'', start);
    if (end == std::string::npos) {
        fail(std::string(kPrefix) + "AuthAnswerFinish==-1");
        return;
    }
    // The ticket is cut to kTicketSize; without a sink it is dropped and no failure is reported.
    if (notificationServer)
        notificationServer->sendTicket(value.substr(start, std::min(end - start, kTicketSize)));
}
