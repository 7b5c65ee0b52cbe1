/*
 * Runs the SMTP and POP3 fakes. The constructor ignores SIGPIPE, builds a TLS context only when a
 * CA is given, opens both listeners and starts one thread for each. serve accepts a connection,
 * wraps it in a Link and runs the protocol loop until the client quits, the link fails or
 * stopping_ is set. Link buffers bytes and hands out CR LF lines, using OpenSSL after a successful
 * STARTTLS or STLS. Each line is recorded before it is matched against the refusals and then by
 * verb. mails_, commands_ and onMail_ share mutex_, and the counters are atomics.
 */
#include "FakeMailServer.h"

#include "LoopbackListener.h"
#include "MimeReader.h"
#include "ServerTlsContext.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace kavio::test {

namespace {

constexpr const char* kHost = "fake.test";
// Longer lines than any protocol allows end the connection.
constexpr size_t kMaxLine = 4096;

// Only ASCII letters change, so bytes above 0x7F pass through as they are.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return s;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    // Text shorter than the prefix yields a shorter substring and so never matches.
    return upper(text.substr(0, prefix.size())) == upper(prefix);
}

// The text between the first "<" and the next ">".
std::string bracketed(const std::string& line) {
    // "MAIL FROM:<a@b> SIZE=10" gives "a@b"; a line with no "<", or no ">" after it, gives an
    // empty string.
    const size_t open = line.find('<');
    const size_t close = line.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    return line.substr(open + 1, close - open - 1);
}

// Lowercase hex of the MD5 digest, two characters per byte, as APOP compares it.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace

// One client connection, plain or (after STARTTLS/STLS) over TLS, read by lines.
class FakeMailServer::Link {
public:
    // Holds only a reference to the server's stop flag, so a Link must not outlive its server; the
    // destructor closes the socket.
    Link(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    ~Link() {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }

    bool tls() const { return ssl_ != nullptr; }

    bool startTls(SSL_CTX* ctx) {
        ssl_ = SSL_new(ctx);
        SSL_set_fd(ssl_, fd_);
        // Plaintext bytes already buffered are dropped, so nothing read before the handshake is
        // taken as a command of the TLS session.
        buffer_.clear();
        if (SSL_accept(ssl_) == 1)
            return true;
        SSL_free(ssl_);
        ssl_ = nullptr;
        return false;
    }

    // Each call writes one whole protocol line, CR LF added here.
    void send(const std::string& text) {
        const std::string bytes = text + "\r\n";
        if (ssl_) {
            SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
        } else {
            sendAll(fd_, bytes);
        }
    }

    // The next line without its CR LF; false once the client has gone or the server stops.
    bool readLine(std::string& line) {
        while (true) {
            const size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return true;
            }
            // This caps buffered bytes, not one line: readLine gives up once 4096 * 256 =
            // 1,048,576 bytes are held without a CR LF.
            if (buffer_.size() > kMaxLine * 256 || !fill())
                return false;
        }
    }

private:
    bool fill() {
        while (!stopping_) {
            // Bytes OpenSSL has already decrypted do not show on the socket, so poll is skipped
            // while SSL_pending reports any.
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                pollfd p{fd_, POLLIN, 0};
                // The 20 ms wait lets the loop notice stopping_ soon after the destructor sets it.
                const int ready = ::poll(&p, 1, 20);
                if (ready < 0)
                    return false;
                if (ready == 0)
                    continue;
            }
            char chunk[16384];
            // One read per fill; readLine calls again until a CR LF turns up.
            const int n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk)
                               : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
            if (n <= 0)
                return false;
            buffer_.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    int fd_;
    const std::atomic<bool>& stopping_;
    SSL* ssl_ = nullptr;
    std::string buffer_;
};

FakeMailServer::FakeMailServer(FakeMailOptions options) : options_(std::move(options)) {
    // A client that goes while a reply is written must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Without a CA, ctx_ stays null, and every STARTTLS and STLS branch checks it.
    if (options_.ca)
        ctx_ = NewServerTlsContext(*options_.ca, {"localhost", kHost});
    smtpFd_ = listenOnLoopback(smtpPort_);
    popFd_ = listenOnLoopback(popPort_);
    if (smtpFd_ < 0 || popFd_ < 0)
        throw std::runtime_error("fake mail: listen");
    // Threads start only after both listeners are open, since a failed listen throws before any
    // thread exists.
    smtpThread_ = std::thread([this] { serve(smtpFd_, true); });
    popThread_ = std::thread([this] { serve(popFd_, false); });
}

// stopping_ goes first so the accept waits and Link::fill return; the threads are joined before
// the sockets and context they use are freed.
FakeMailServer::~FakeMailServer() {
    stopping_ = true;
    smtpThread_.join();
    popThread_.join();
    ::close(smtpFd_);
    ::close(popFd_);
    if (ctx_)
        SSL_CTX_free(ctx_);
}

void FakeMailServer::onMail(std::function<void(const ReceivedMail&)> handler) {
    std::lock_guard lock(mutex_);
    onMail_ = std::move(handler);
}

std::vector<ReceivedMail> FakeMailServer::mails() const {
    std::lock_guard lock(mutex_);
    return mails_;
}

std::vector<std::string> FakeMailServer::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void FakeMailServer::record(bool smtp, const std::string& line) {
    std::lock_guard lock(mutex_);
    commands_.push_back((smtp ? "smtp: " : "pop: ") + line);
}

// Connections are served one after another; the Link's destructor closes each before the next
// accept.
void FakeMailServer::serve(int listenFd, bool smtp) {
    while (!stopping_) {
        const int fd = acceptUntilStopped(listenFd, stopping_);
        if (fd < 0)
            return;
        // Counts accepted connections of both protocols together.
        ++connections_;
        Link link(fd, stopping_);
        if (smtp)
            serveSmtp(link);
        else
            servePop(link);
    }
}

// The first matching prefix wins, and it is tried against the whole line, arguments included.
bool FakeMailServer::refused(Link& link, const std::string& line) {
    for (const auto& [prefix, reply] : options_.refusals) {
        if (startsWithNoCase(line, prefix)) {
            link.send(reply);
            return true;
        }
    }
    return false;
}

void FakeMailServer::serveSmtp(Link& link) {
    if (options_.multiLineGreeting)
        link.send(std::string("220-") + kHost + " ESMTP fake mail service");
    link.send(std::string("220 ") + kHost + " ESMTP ready");
    ReceivedMail mail;
    bool greeted = false;
    std::string line;
    while (link.readLine(line)) {
        record(true, line);
        // The text up to the first blank, upper-cased: "mail FROM:<a@b>" gives "MAIL"; a line with
        // no blank is its own verb.
        const std::string verb = upper(line.substr(0, line.find(' ')));
        // Refusals are checked after record, so a refused command still appears in commands().
        if (refused(link, line))
            continue;
        // With ehlo off, EHLO falls through to the final 502.
        if (verb == "EHLO" && options_.ehlo) {
            greeted = true;
            std::vector<std::string> lines = {std::string(kHost) + " Hello [127.0.0.1]", "PIPELINING",
                                              "SIZE 52428800", "8BITMIME", "ENHANCEDSTATUSCODES"};
            if (ctx_ && options_.offerStartTls && !link.tls())
                lines.push_back("STARTTLS");
            lines.push_back("SMTPUTF8");
            // Every line but the last uses "250-", the last "250 ", as a multi-line reply
            // requires.
            for (size_t i = 0; i < lines.size(); ++i)
                link.send((i + 1 < lines.size() ? "250-" : "250 ") + lines[i]);
        } else if (verb == "HELO") {
            greeted = true;
            link.send(std::string("250 ") + kHost);
        } else if (verb == "STARTTLS" && ctx_ && options_.offerStartTls && !link.tls()) {
            link.send("220 2.0.0 Ready to start TLS");
            if (!link.startTls(ctx_)) {
                ++failedHandshakes_;
                return;
            }
            // After the handshake the session starts over: the client must greet again and any
            // transaction in progress is dropped.
            greeted = false;
            mail = {};
        } else if (verb == "MAIL") {
            // MAIL before HELO or EHLO is refused with 503.
            if (!greeted) {
                link.send("503 5.5.1 Error: send HELO/EHLO first");
                continue;
            }
            mail = {};
            mail.mailFrom = bracketed(line);
            link.send("250 2.1.0 Ok");
        } else if (verb == "RCPT") {
            if (mail.mailFrom.empty() && line.find("<>") == std::string::npos) {
                link.send("503 5.5.1 Error: need MAIL command");
                continue;
            }
            mail.recipients.push_back(bracketed(line));
            link.send("250 2.1.5 Ok");
        } else if (verb == "DATA") {
            if (mail.recipients.empty()) {
                link.send("554 5.5.1 Error: no valid recipients");
                continue;
            }
            // The hook runs before the 354 reply, so a test can act while the client waits.
            if (options_.onDataCommand)
                options_.onDataCommand();
            link.send("354 End data with <CR><LF>.<CR><LF>");
            std::string data;
            std::string dataLine;
            bool ended = false;
            while (link.readLine(dataLine)) {
                // A lone dot ends the message; it is not part of data.
                if (dataLine == ".") {
                    ended = true;
                    break;
                }
                // Dot-stuffing undone: "..x" becomes ".x".
                if (dataLine.starts_with("."))
                    dataLine.erase(0, 1);
                data += dataLine + "\r\n";
            }
            // If the client goes before the final dot, nothing is stored and no reply is sent.
            if (!ended)
                return; // a message cut off is no message
            mail.data = std::move(data);
            mail.overTls = link.tls();
            // The handler is copied under the lock and run outside it, so it may call mails() or
            // commands(), which lock the same mutex, without deadlock.
            std::function<void(const ReceivedMail&)> handler;
            {
                std::lock_guard lock(mutex_);
                mails_.push_back(mail);
                handler = onMail_;
            }
            if (handler)
                handler(mail);
            link.send("250 2.0.0 Ok: queued as 4F2A81C03B");
            mail = {};
        } else if (verb == "RSET") {
            mail = {};
            link.send("250 2.0.0 Ok");
        } else if (verb == "NOOP") {
            link.send("250 2.0.0 Ok");
        } else if (verb == "QUIT") {
            link.send("221 2.0.0 Bye");
            return;
        } else {
            link.send("502 5.5.2 Error: command not recognized");
        }
    }
}

void FakeMailServer::servePop(Link& link) {
    // The greeting stamp is also the salt of the APOP digest below.
    const std::string stamp = "<1896.697170952@" + std::string(kHost) + ">";
    link.send(options_.popApop ? "+OK POP3 server ready " + stamp : "+OK POP3 server ready");
    bool loggedIn = false;
    std::string user;
    // Success sets loggedIn and counts the login; failure leaves the session unauthenticated so
    // the client may retry.
    const auto login = [&](bool ok) {
        if (ok) {
            loggedIn = true;
            ++popLogins_;
            link.send("+OK Logged in.");
        } else {
            link.send("-ERR [AUTH] Authentication failed.");
        }
    };
    std::string line;
    while (link.readLine(line)) {
        record(false, line);
        const std::string verb = upper(line.substr(0, line.find(' ')));
        // Everything after the first blank, or empty when there is none.
        const std::string argument =
            line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (refused(link, line))
            continue;
        if (verb == "CAPA" && options_.popCapa) {
            link.send("+OK Capability list follows");
            for (const char* capability : {"TOP", "UIDL", "RESP-CODES", "PIPELINING", "USER"})
                link.send(capability);
            if (ctx_ && options_.offerStls && !link.tls())
                link.send("STLS");
            if (options_.popSaslPlain)
                link.send("SASL PLAIN");
            link.send(".");
        } else if (verb == "STLS" && ctx_ && options_.offerStls && !link.tls() && !loggedIn) {
            link.send("+OK Begin TLS negotiation now.");
            if (!link.startTls(ctx_)) {
                ++failedHandshakes_;
                return;
            }
        } else if (verb == "USER" && !loggedIn) {
            user = argument;
            link.send("+OK");
        } else if (verb == "PASS" && !loggedIn) {
            login(user == options_.popUser && argument == options_.popPassword);
        } else if (verb == "APOP" && options_.popApop && !loggedIn) {
            // Expects "user digest", where digest is md5Hex of the greeting stamp followed by the
            // password.
            const size_t space = argument.find(' ');
            login(space != std::string::npos && argument.substr(0, space) == options_.popUser &&
                  argument.substr(space + 1) == md5Hex(stamp + options_.popPassword));
        } else if (verb == "AUTH" && options_.popSaslPlain && !loggedIn) {
            // Skips the six characters of "PLAIN "; "PLAIN abc" gives "abc", and a bare "PLAIN"
            // gives an empty response.
            std::string response = argument.size() > 6 ? argument.substr(6) : "";
            if (response.empty()) {
                // An empty initial response gets a "+ " continuation; the client's next line is
                // the response and is recorded too.
                link.send("+ ");
                if (!link.readLine(response))
                    return;
                record(false, response);
            }
            const std::string plain = DecodeBase64(response);
            // Accepts an empty authorization identity or one equal to the user, each followed by
            // the user and password, NUL-separated.
            login(plain == std::string(1, '\0') + options_.popUser + '\0' + options_.popPassword ||
                  plain == options_.popUser + '\0' + options_.popUser + '\0' + options_.popPassword);
        } else if ((verb == "NOOP" || verb == "STAT") && loggedIn) {
            // STAT always reports an empty maildrop: zero messages, zero bytes.
            link.send(verb == "STAT" ? "+OK 0 0" : "+OK");
        } else if (verb == "QUIT") {
            link.send("+OK Logging out.");
            return;
        } else {
            link.send("-ERR Unknown command.");
        }
    }
}

} // namespace kavio::test
