// Ulmenor's answer to a smart scan: width and spread from how correlated the track already is,
// a higher mono crossover when the lows are strong against the low mids, and a centre trim
// unless the track is nearly mono.
#include "Ulmenor.h"

#include <cmath>

namespace mavelo
{

namespace
{
// Level in dB of the band energy between a and b Hz.
double windowLevelDb (const SmartScanResult& result, double a, double b)
{
    const double energy = smartScanWindowPower (result.bands.data(), a, b);
    return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (std::max (1.0e-24, energy))));
}
} // namespace

ParamValueList Ulmenor::smartScanTargets (const SmartScanResult& result)
{
    const double c = result.correlation;
    const bool nearMono = c > 0.97 && result.sideMidDb < -30.0;

    const double widthTarget = nearMono ? 150.0 : (c > 0.8 ? 145.0 : (c > 0.4 ? 125.0 : 105.0));
    const double spreadTarget = nearMono ? 60.0 : (c > 0.8 ? 25.0 : 5.0);

    const double lowDb = windowLevelDb (result, 20.0, 150.0);
    const double lowMidDb = windowLevelDb (result, 150.0, 2000.0);
    const double monoTarget = lowDb - lowMidDb > -6.0 ? 160.0 : 120.0;

    return { { "width", (float) widthTarget },
             { "spread", (float) spreadTarget },
             { "mono", (float) monoTarget },
             { "haas", 0.0f },
             { "center", nearMono ? 0.0f : -1.0f } };
}

} // namespace mavelo
