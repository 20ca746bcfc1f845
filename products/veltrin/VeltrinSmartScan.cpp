// Smart-scan mapping: each band's level against the track's mid-range reference decides
// whether its range lifts it (a weak band) or compresses its peaks (every other band).
#include "Veltrin.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
double powerLevelDb (double power)
{
    return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (std::max (1.0e-24, power))));
}
} // namespace

ParamValueList Veltrin::smartScanTargets (const SmartScanResult& result)
{
    static constexpr double defaultAttackMs[4] = { 25.0, 15.0, 8.0, 4.0 };

    ParamValueList targets;
    targets.reserve (20);
    const auto emit = [&targets] (const juce::String& id, double value) { targets.emplace_back (id, (float) value); };

    const double attackScale = std::min (2.5, std::max (0.5, result.crestDb / 12.0));
    const double releaseMs = std::min (600.0, std::max (60.0, 8.0 * (result.p95Db - result.p10Db) + 90.0));

    // The bands as the user placed the crossovers: neither clamped nor spaced.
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
        const double centreDb = powerLevelDb (smartScanWindowPower (result.bands.data(), centre / sqrt2, centre * sqrt2));
        // The reference falls by 3 dB per octave above 2 kHz.
        const double relative = centreDb - octaveBandReference (result.bands, centre);
        // Empty when the crossovers cross (lo above hi): -240 dB, so the threshold clamps.
        const double bandDb = powerLevelDb (smartScanWindowPower (result.bands.data(), lo, hi));
        const bool weak = relative < -2.0;

        const double t = (weak ? bandDb : bandDb + result.p95Db - result.levelDb) - 4.0;
        const double range = weak ? std::min (6.0, std::max (1.0, -0.7 * relative))
                                  : -std::min (10.0, std::max (relative, 0.0) + 3.0);

        const auto number = juce::String (i);
        emit ("t" + number, std::min (0.0, std::max (-60.0, t)));
        emit ("rg" + number, range);
        emit ("a" + number, defaultAttackMs[i - 1] * attackScale);
        emit ("r" + number, releaseMs);
        emit ("g" + number, 0.0);
    }
    return targets;
}

} // namespace mavelo
