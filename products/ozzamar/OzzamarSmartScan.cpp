// Smart-scan mapping: band dynamics from the band levels against the track's low-mid
// reference, and each floating bell placed on the most prominent narrow peak of its region.
#include "Ozzamar.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
double windowPower (const SmartScanResult& result, double lowHz, double highHz)
{
    return smartScanWindowPower (result.bands.data(), lowHz, highHz);
}

// The floors keep zero power away from the logarithm: a silent window gives -240 dB, not minus
// infinity.
double powerLevelDb (double power)
{
    return 20.0 * std::log10 (std::max (std::sqrt (std::max (power, 1.0e-24)), 1.0e-12));
}

double bandLevelDb (const SmartScanResult& result, int k)
{
    return 20.0 * std::log10 (std::max (std::sqrt (result.bands[(size_t) k] + 1.0e-24), 1.0e-12));
}

struct Peak
{
    double hz;
    double prominence;
};

// The analysis band whose centre lies in lo..hi Hz and stands out most above its six
// neighbours; on ties the lowest wins.
Peak findPeak (const SmartScanResult& result, double lo, double hi)
{
    // If no band centre falls in the range, this start value is returned: the geometric middle,
    // about 2739 Hz for 1500 to 5000 Hz, with a prominence the caller's clamp turns into the
    // smallest cut, -2 dB.
    Peak best { std::sqrt (lo * hi), -1.0e9 };
    // The limits leave three neighbours on both sides: c = 3 reads down to band 0, c = 44 up to
    // band 47.
    for (int c = 3; c <= 44; ++c)
    {
        const double centre = smartScanBandCentre (c);
        if (centre < lo || centre > hi)
            continue;
        double neighbours = 0.0;
        for (int d = 1; d <= 3; ++d)
            neighbours += bandLevelDb (result, c - d) + bandLevelDb (result, c + d);
        const double prominence = bandLevelDb (result, c) - neighbours / 6.0;
        if (prominence > best.prominence)
            best = { centre, prominence };
    }
    return best;
}
} // namespace

ParamValueList Ozzamar::smartScanTargets (const SmartScanResult& result)
{
    ParamValueList targets;
    targets.reserve (24);
    const auto emit = [&targets] (const juce::String& id, double value) { targets.emplace_back (id, (float) value); };

    const double dynamics = result.p95Db - result.p10Db;
    // Both comparisons are strict: a spread of 20 dB gives 4, exactly 18 dB gives 3 and exactly 10
    // dB gives 2.
    const double baseRatio = dynamics > 18.0 ? 4.0 : dynamics > 10.0 ? 3.0 : 2.0;

    // The bands as the user placed the crossovers, unclamped.
    const double edges[5] = { 20.0,
                              (double) rawValues[pX1]->load (std::memory_order_relaxed),
                              (double) rawValues[pX2]->load (std::memory_order_relaxed),
                              (double) rawValues[pX3]->load (std::memory_order_relaxed),
                              20000.0 };
    const double sqrt2 = std::sqrt (2.0);
    for (int i = 1; i <= 4; ++i)
    {
        const double lo = edges[i - 1], hi = edges[i];
        const double centre = std::sqrt (lo * hi);
        // One octave around the geometric centre: for 20 to 396 Hz the centre is about 89 Hz and
        // the window about 63 to 126 Hz.
        const double octaveDb = powerLevelDb (windowPower (result, centre / sqrt2, centre * sqrt2));
        const double relative = octaveDb - octaveBandReference (result.bands, centre);
        const double bandDb = powerLevelDb (windowPower (result, lo, hi));
        const auto number = juce::String (i);
        // The band level is raised by the distance from the average to the loud passages. With
        // crest 12, p95 -14, level -18 and band -24 dB this is 3 + (-20) - 6 = -23 dB.
        emit ("t" + number, std::clamp (0.25 * result.crestDb + (result.p95Db - result.levelDb + bandDb) - 6.0, -60.0, 0.0));
        // Only an excess over the reference raises the ratio: 4 dB above with base 3 gives 3.6,
        // while a band below it keeps the base.
        emit ("r" + number, std::clamp (std::max (relative, 0.0) * 0.15 + baseRatio, 1.5, 8.0));
        emit ("g" + number, std::clamp (-0.4 * relative, -4.0, 4.0));
    }

    const auto a = findPeak (result, 1500.0, 5000.0);
    emit ("fa_f", a.hz);
    emit ("fa_q", 3.0);
    emit ("fa_t", std::clamp (powerLevelDb (windowPower (result, a.hz / 1.3, a.hz * 1.3)) + 2.0, -60.0, 0.0));
    // The clamp works on the positive depth and the minus sign makes it a cut: a prominence of 5
    // dB gives -6 dB, and 7.5 dB or more gives -9 dB.
    emit ("fa_r", -std::clamp (1.2 * a.prominence, 2.0, 9.0));

    const auto b = findPeak (result, 4500.0, 10000.0);
    emit ("fb_f", b.hz);
    emit ("fb_q", 2.5);
    emit ("fb_t", std::clamp (result.sibilanceDb - 3.0, -60.0, 0.0));
    emit ("fb_r", -std::clamp (1.2 * b.prominence, 2.0, 9.0));

    emit ("att", std::clamp ((result.crestDb - 8.0) * 2.0 + 4.0, 3.0, 40.0));
    // A wider spread lengthens the release: 10 dB gives 160 ms, and from 52.5 dB on it stays at
    // 500 ms.
    emit ("rel", std::clamp (8.0 * dynamics + 80.0, 60.0, 500.0));
    emit ("knee", 6.0);
    emit ("mix", 100.0);
    return targets;
}

} // namespace mavelo
