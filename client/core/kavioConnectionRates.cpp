/*
 * Gives the three fixed connection types their send and receive rates and copies them into the
 * settings; the custom type and unknown values leave the settings' rates unchanged.
 */
#include "kavioConnectionRates.h"

#include "KAV2Settings.h"

namespace kavioConnectionRates {

std::optional<TRates> RatesOf(int32_t ConnectionType) {
    switch (ConnectionType) {
    case ctModem:
        return TRates{20, 30};
    case ctDSL:
        return TRates{128, 128};
    case ctCable:
        return TRates{256, 256};
    default:
        return std::nullopt;
    }
}

void ApplyConnectionRates(TKAV2Settings& settings) {
    if (const auto rates = RatesOf(settings.ConnectionType)) {
        settings.KbpsSend = rates->Send;
        settings.KbpsRcv = rates->Rcv;
    }
}

} // namespace kavioConnectionRates
