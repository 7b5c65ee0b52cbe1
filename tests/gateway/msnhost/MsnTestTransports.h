#pragma once
// Where the MSN host test points the Passport requests of the transports it starts.
#include "HttpsRoute.h"

CHttpsRoute& msnTestPassportRoute();
