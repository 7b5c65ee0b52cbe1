#pragma once
// One account's start parameters, carried from startTransport to the transport object.
#include "EventElement.h"

#include <string>
#include <utility>

class CTransportSettings : public CEventElement {
public:
    // All texts empty; the host interface fills every field.
    CTransportSettings();
    CTransportSettings(int networkId, std::string host, int port, std::string login, std::string password,
                       int status, int attempts, int codePage);

    void setHost(std::string host) { host_ = std::move(host); }
    std::string getHost() const { return host_; }
    void setPort(int port) { port_ = port; }
    int getPort() const { return port_; }
    void setLogin(std::string login) { login_ = std::move(login); }
    std::string getLogin() const { return login_; }
    void setPassword(std::string password) { password_ = std::move(password); }
    std::string getPassword() const { return password_; }
    // The switchboard session's cookie in the MSN transport's copies; empty otherwise.
    void setCookie(std::string cookie) { cookie_ = std::move(cookie); }
    std::string getCookie() const { return cookie_; }
    void setStatus(int status) { status_ = status; }
    int getStatus() const { return status_; }
    // Reconnection attempts left.
    void setAttempts(int attempts) { attempts_ = attempts; }
    int getAttempts() const { return attempts_; }
    void setCodePage(int codePage) { codePage_ = codePage; }
    int getCodePage() const { return codePage_; }

private:
    int codePage_ = 0;
    std::string host_;
    int port_ = 0;
    int status_ = 0;
    std::string login_;
    std::string password_;
    std::string cookie_;
    int attempts_ = 0;
};
