#pragma once
// An SMTP and a POP3 server on 127.0.0.1 (ports chosen by the kernel), each served on a thread
// of its own, one connection at a time. They speak the protocols as common servers do: a
// multi-line EHLO with SIZE and PIPELINING, STARTTLS and STLS when a test CA is given (over a
// certificate for 127.0.0.1 and localhost), USER/PASS, APOP and AUTH PLAIN logins, and replies
// from a script that refuse chosen commands. Every message accepted is kept.
#include "TestCertificateAuthority.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace kavio::test {

struct FakeMailOptions {
    // TLS is offered (STARTTLS in EHLO, STLS in CAPA) only with a CA.
    const TestCertificateAuthority* ca = nullptr;
    bool offerStartTls = true;
    bool offerStls = true;
    // Off: EHLO is answered 502, so the client falls back to HELO (and sees no STARTTLS).
    bool ehlo = true;
    bool multiLineGreeting = false;
    // Off: CAPA is answered -ERR, as by servers older than it.
    bool popCapa = true;
    // The greeting carries an APOP time stamp.
    bool popApop = false;
    // CAPA lists SASL PLAIN.
    bool popSaslPlain = false;
    std::string popUser = "popuser";
    std::string popPassword = "pop-secret";
    // A command starting with the first text (letter case ignored) gets the second as its reply
    // instead of the usual one, e.g. {"RCPT TO:<bob@", "550 5.1.1 <bob@example.org>: User unknown"}.
    std::vector<std::pair<std::string, std::string>> refusals;
    // Runs on the server's thread when DATA arrives, before the reply goes out.
    std::function<void()> onDataCommand;
};

struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> recipients;
    // The message as sent, dot-stuffing undone, CR LF kept.
    std::string data;
    bool overTls = false;
};

class FakeMailServer {
public:
    explicit FakeMailServer(FakeMailOptions options = {});
    ~FakeMailServer();
    FakeMailServer(const FakeMailServer&) = delete;
    FakeMailServer& operator=(const FakeMailServer&) = delete;

    int smtpPort() const { return smtpPort_; }
    int popPort() const { return popPort_; }
    std::string smtpServer() const { return "127.0.0.1:" + std::to_string(smtpPort_); }
    std::string popServer() const { return "127.0.0.1:" + std::to_string(popPort_); }

    // Called on the server's thread for each message as it is accepted.
    void onMail(std::function<void(const ReceivedMail&)> handler);

    // Thread-safe copies of what has happened so far.
    std::vector<ReceivedMail> mails() const;
    // Every command line received, in order ("smtp: ..." or "pop: ...").
    std::vector<std::string> commands() const;
    int popLogins() const { return popLogins_; }
    int failedHandshakes() const { return failedHandshakes_; }
    int connections() const { return connections_; }

private:
    class Link;
    void serve(int listenFd, bool smtp);
    void serveSmtp(Link& link);
    void servePop(Link& link);
    bool refused(Link& link, const std::string& line);
    void record(bool smtp, const std::string& line);

    FakeMailOptions options_;
    SSL_CTX* ctx_ = nullptr;
    int smtpFd_ = -1;
    int popFd_ = -1;
    int smtpPort_ = 0;
    int popPort_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> popLogins_{0};
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<ReceivedMail> mails_;
    std::vector<std::string> commands_;
    std::function<void(const ReceivedMail&)> onMail_;
    std::thread smtpThread_;
    std::thread popThread_;
};

} // namespace kavio::test
