// The smart scan: each band's octave around its centre against the level the reference octaves
// lead one to expect there; duller bands get more Zevo and level, brighter ones less.
#include "Quenzel.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

ParamValueList Quenzel::smartScanTargets (const SmartScanResult& result)
{
    const auto raw = [this] (int index) { return (double) rawValues[(size_t) index]->load (std::memory_order_relaxed); };
    const auto levelDb = [&result] (double lo, double hi) {
        const double power = smartScanWindowPower (result.bands.data(), lo, hi);
        return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (std::max (1.0e-24, power))));
    };

    // The raw crossovers, not the spaced ones of the audio path; nothing orders them.
    const double edges[5] = { 20.0, raw (pX1), raw (pX2), raw (pX3), 20000.0 };
    constexpr double sqrt2 = 1.4142135623730950488;

    ParamValueList targets;
    for (int band = 1; band <= 4; ++band)
    {
        const double centre = std::sqrt (edges[band - 1] * edges[band]);
        const double above = levelDb (centre / sqrt2, centre * sqrt2) - octaveBandReference (result.bands, centre);
        const auto number = juce::String (band);
        targets.push_back ({ "d" + number, (float) std::clamp (25.0 - 6.0 * above, 5.0, 80.0) });
        targets.push_back ({ "l" + number, (float) std::clamp (-0.3 * above, -3.0, 3.0) });
    }

    // Punchy material takes the stronger bias; a crest that is not a number counts as not punchy.
    const float characterFor[2] = { 35.0f, 60.0f };
    targets.push_back ({ "char", characterFor[result.crestDb > 14.0 ? 1 : 0] });
    return targets;
}

} // namespace mavelo
