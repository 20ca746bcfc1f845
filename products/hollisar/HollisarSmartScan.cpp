// The equaliser's answer to a smart scan: a fixed recipe on the analysis' 48 band powers.
// Shelves at 80 Hz and 10 kHz judged against the spectral reference, each bell centred on the
// most prominent narrow peak of its region and cut by the octave's excess and the peak's
// prominence, and one of three low-cut frequencies from the balance of the lowest octaves.

#include "Hollisar.h"

#include <cmath>

namespace mavelo
{

namespace
{
constexpr double sqrt2 = 1.41421356237309504880;

struct Region
{
    double lo, hi;
};

// Search regions of bells 2 to 5, limits included.
constexpr Region bellRegions[4] = { { 150.0, 500.0 }, { 500.0, 1200.0 }, { 1200.0, 4000.0 }, { 3500.0, 8000.0 } };

using Bands = std::array<double, SmartScanResult::numBands>;

// Level of the octave around c, in dB.
double octaveLevel (const Bands& bands, double c)
{
    const double p = smartScanWindowPower (bands.data(), c / sqrt2, c * sqrt2);
    return 10.0 * std::log10 (std::max (p, 1.0e-24));
}

// Level of one band, in dB.
double bandLevel (const Bands& bands, int m)
{
    return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (bands[(size_t) m] + 1.0e-24)));
}

double excessOverReference (const Bands& bands, double c)
{
    return octaveLevel (bands, c) - octaveBandReference (bands, c);
}
} // namespace

ParamValueList Hollisar::smartScanTargets (const SmartScanResult& result)
{
    const auto& bands = result.bands;
    ParamValueList targets;
    targets.reserve (19);
    auto add = [&] (const juce::String& id, double v) { targets.emplace_back (id, (float) v); };

    add ("f1", 80.0);
    add ("q1", 0.7);
    add ("g1", juce::jlimit (-6.0, 6.0, -0.5 * excessOverReference (bands, 80.0)));

    for (int bell = 0; bell < 4; ++bell)
    {
        const auto [lo, hi] = bellRegions[bell];
        double best = -1.0e9;
        double centre = std::sqrt (lo * hi);
        for (int m = 3; m <= 44; ++m)
        {
            const double cm = smartScanBandCentre (m);
            if (cm < lo || cm > hi)
                continue;
            double neighbours = 0.0;
            for (int d = 1; d <= 3; ++d)
                neighbours += bandLevel (bands, m - d) + bandLevel (bands, m + d);
            const double prominence = bandLevel (bands, m) - neighbours / 6.0;
            if (prominence > best) // of equal prominences the lowest band wins
            {
                best = prominence;
                centre = cm;
            }
        }
        const juce::String n (bell + 2);
        add ("f" + n, centre);
        add ("g" + n, juce::jlimit (-6.0, 4.0, -(0.5 * excessOverReference (bands, centre) + 0.6 * std::max (best, 0.0))));
        add ("q" + n, best > 3.0 ? 3.0 : 1.2);
    }

    add ("f6", 10000.0);
    add ("q6", 0.7);
    add ("g6", juce::jlimit (-4.0, 6.0, -0.5 * excessOverReference (bands, 10000.0)));

    double lowCut = 10.0; // off
    if (octaveLevel (bands, 63.0) < octaveLevel (bands, 250.0) - 18.0)
        lowCut = 80.0;
    else if (excessOverReference (bands, 31.5) > 3.0)
        lowCut = 30.0;
    add ("hp", lowCut);
    return targets;
}

} // namespace mavelo
