#pragma once
// The connection types and the rates each one sends and receives at; the custom type keeps
// the rates the user gave.
#include <cstdint>
#include <optional>

class TKAV2Settings;

namespace kavioConnectionRates {

enum TConnectionType : int32_t { ctModem = 0, ctDSL = 1, ctCable = 2, ctCustom = 3 };

struct TRates {
    int32_t Send = 0;
    int32_t Rcv = 0;
};

// The rates of a fixed type; nothing for the custom type or an unknown one.
std::optional<TRates> RatesOf(int32_t ConnectionType);

// Sets the settings' rates from their connection type; other types keep the file's rates.
void ApplyConnectionRates(TKAV2Settings& settings);

} // namespace kavioConnectionRates
