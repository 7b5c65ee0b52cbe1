#pragma once
// The AIM login answer to the server's key.
#include "Descriptors.h"

#include <string>

// MD5 over the key, the 16 raw bytes of MD5(password) and "AOL Instant Messenger (SM)". A key
// longer than 50 bytes is left out, as the server never sends one.
TFixedBuf8<16> aimLoginDigest(const TDesC8& key, const std::string& password);
