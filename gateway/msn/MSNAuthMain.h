#pragma once
// The Passport 1.4 step of the MSN login: one HTTPS GET with the account's login, password and
// the notification server's challenge to a login host, following the host's redirects, until the
// answer carries a ticket (sendTicket) or fails (OurAuthFaild). One object serves every login of
// its connection; start begins each with fresh attempts.
//
// Neither report may delete this object from inside the call (the owner defers that).
#include "MSNAuthSink.h"
#include "OrbiHTTPClient.h"

#include <memory>
#include <string>

class CMSNAuthMain : public COrbiHTTPClient {
public:
    static constexpr size_t kLoginSize = 80;
    static constexpr size_t kPasswordSize = 200;
    static constexpr size_t kChallengeSize = 1000;
    static constexpr size_t kHostSize = 255;
    static constexpr size_t kLocationPartSize = 100;
    static constexpr size_t kStatusSize = 100;
    static constexpr size_t kTicketSize = 1000;

    // Logs through the sink (the transport manager) and has its worker made. A login or password
    // longer than its field is not stored, and the requests then fail.
    static std::unique_ptr<CMSNAuthMain> create(const std::string& login, const std::string& password,
                                                IMSNAuthSink* notificationServer, IEventSink* logSink);

    // Kept when it fits its field.
    void setChallenge(const std::string& challenge);
    // Chooses the login host and sends the first request.
    void start();

    // The part of the login after its first "@"; empty when there is none.
    static std::string getDomain(const std::string& login);
    // The login host for a domain (compared byte for byte).
    static std::string_view hostForDomain(const std::string& domain);
    // The host runs from after the first "://" (from the start without one) to the next "/"; the
    // path from that "/" to the end. Both empty when no "/" follows.
    static void parseLocation(const std::string& location, std::string& host, std::string& path);

    const std::string& getHost() const { return host; }
    const std::string& getPath() const { return objectPath; }

protected:
    void getObjectPath(TDes8& path) override;
    bool getRequestHeaders(std::string& headers) override;
    void responseReceived() override { analyzeReceivedData(); }
    void requestFailed() override;

private:
    CMSNAuthMain(const std::string& login, const std::string& password, IMSNAuthSink* notificationServer,
                 IEventSink* logSink);

    void analyzeReceivedData();
    void followRedirect();
    void takeTicket(const std::string& value);
    void fail(const std::string& logLine);
    // Gives the worker the host and port and sends the request.
    void request();

    IMSNAuthSink* notificationServer;
    std::string host;
    int port;
    std::string objectPath;
    std::string login;
    std::string password;
    std::string challenge;
    int redirects = 0;
};
