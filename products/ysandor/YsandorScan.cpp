// Smart-scan mapping: the detector on the sibilance the analysis found, the threshold just below
// its level, and the range from how far the 6 kHz octave and its sharpest band stand out.
#include "Ysandor.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
double levelDb (double power)
{
    return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (power)));
}

// The largest amount by which a band centred in 4.5 to 8 kHz rises above the mean of its
// three neighbours on either side; -1e9 when no band qualifies.
double sibilantPeakDb (const SmartScanResult& result)
{
    const auto band = [&result] (int k) { return levelDb (result.bands[(size_t) k] + 1.0e-24); };
    double peak = -1.0e9;
    for (int k = 3; k <= 44; ++k)
    {
        const double centre = smartScanBandCentre (k);
        if (centre < 4500.0 || centre > 8000.0)
            continue;
        const double neighbours = band (k - 3) / 6.0 + band (k - 2) / 6.0 + band (k - 1) / 6.0
                                  + band (k + 1) / 6.0 + band (k + 2) / 6.0 + band (k + 3) / 6.0;
        peak = std::max (peak, band (k) - neighbours);
    }
    return peak;
}
} // namespace

ParamValueList Ysandor::smartScanTargets (const SmartScanResult& result)
{
    const double peak = sibilantPeakDb (result);
    const double freq = std::min (8000.0, std::max (4500.0, result.sibilanceHz));
    const double thr = std::min (0.0, std::max (-60.0, result.sibilanceDb - 1.0));

    // The 6 kHz octave against the track's tonal balance carried up to 6 kHz.
    const double root2 = std::sqrt (2.0);
    const double octave = levelDb (std::max (1.0e-24, smartScanWindowPower (result.bands.data(), 6000.0 / root2, 6000.0 * root2)));
    const double excess = octave - octaveBandReference (result.bands, 6000.0);
    const double rangeDb = std::min (16.0, std::max (4.0, std::max (0.0, excess) + 1.5 * peak + 6.0));

    return { { "freq", (float) freq }, { "thr", (float) thr }, { "range", (float) rangeDb },
             { "mode", 0.0f }, { "listen", 0.0f } };
}

} // namespace mavelo
