/*
 * Builds one account's start parameters as an event element carrying the network id; neither
 * constructor sets the cookie, so it starts empty.
 */
#include "TransportSettings.h"

#include <utility>

// Network id 0, with port, status, attempts and code page at 0.
CTransportSettings::CTransportSettings() : CEventElement(0) {}

CTransportSettings::CTransportSettings(int networkId, std::string host, int port, std::string login,
                                       std::string password, int status, int attempts, int codePage)
    : CEventElement(networkId), codePage_(codePage), host_(std::move(host)), port_(port), status_(status),
      login_(std::move(login)), password_(std::move(password)), attempts_(attempts) {}
