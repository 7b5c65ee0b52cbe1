#pragma once
// Where a request's TLS trust and connection may be pointed instead of the system's: a CA to
// trust in PEM form, and "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" mappings. Used by tests to
// reach their own server; certificates and host names are verified either way.
#include <string>
#include <vector>

struct CHttpsRoute {
    std::string caPem;
    std::vector<std::string> connectTo;
};
