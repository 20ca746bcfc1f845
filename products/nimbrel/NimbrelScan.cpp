// Nimbrel's answer to a smart scan: the eight macros and the output level from the spectrum in
// octaves against the tilted reference, the dynamic spread, the crest factor and the stereo
// correlation. The layer switches are never touched.

#include "Nimbrel.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
constexpr double sqrt2 = 1.41421356237309504880;

using Bands = std::array<double, SmartScanResult::numBands>;

double clampTo (double v, double lo, double hi) { return std::min (hi, std::max (lo, v)); }

double bandLevel (const Bands& bands, int j)
{
    return 20.0 * std::log10 (std::max (1e-12, std::sqrt (bands[(size_t) j] + 1e-24)));
}

// Level of the octave around f, in dB.
double octaveLevel (const Bands& bands, double f)
{
    const double p = smartScanWindowPower (bands.data(), f / sqrt2, f * sqrt2);
    return 20.0 * std::log10 (std::max (1e-12, std::sqrt (std::max (1e-24, p))));
}

double excess (const Bands& bands, double f)
{
    return octaveLevel (bands, f) - octaveBandReference (bands, f);
}

// How far the most prominent band of 4.5..8 kHz stands above its three neighbours each side.
double sibilanceProminence (const Bands& bands)
{
    double best = -1e9;
    for (int j = 3; j <= 44; ++j)
    {
        const double centre = smartScanBandCentre (j);
        if (centre < 4500.0 || centre > 8000.0)
            continue;
        double around = 0.0;
        for (int k : { -3, -2, -1, 1, 2, 3 })
            around += bandLevel (bands, j + k);
        best = std::max (best, bandLevel (bands, j) - around / 6.0);
    }
    return best;
}
} // namespace

ParamValueList Nimbrel::smartScanTargets (const SmartScanResult& result)
{
    const auto& bands = result.bands;
    const double dyn = result.p95Db - result.p10Db - 8.0;

    ParamValueList targets;
    targets.reserve (9);
    auto add = [&] (const char* id, double v) { targets.emplace_back (id, (float) v); };
    add ("warmth", clampTo (30.0 - 8.0 * excess (bands, 150.0), 0.0, 100.0));
    add ("bright", clampTo (35.0 - 8.0 * excess (bands, 8000.0), 0.0, 100.0));
    add ("compress", clampTo (25.0 + 3.0 * dyn, 10.0, 85.0));
    add ("glue", clampTo (20.0 + 2.0 * dyn, 10.0, 70.0));
    add ("deess", clampTo (6.0 * std::max (0.0, excess (bands, 6500.0)) + 8.0 * sibilanceProminence (bands) + 25.0, 0.0, 100.0));
    add ("zevo", clampTo (25.0 - 5.0 * excess (bands, 3000.0), 0.0, 80.0));
    add ("width", result.correlation > 0.9 ? 60.0 : result.correlation > 0.6 ? 35.0 : 10.0);
    add ("energy", result.crestDb < 12.0 ? 45.0 : 20.0);
    add ("out", clampTo (0.35 * dyn, 0.0, 9.0));
    return targets;
}

} // namespace mavelo
