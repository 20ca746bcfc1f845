#include "Moravin.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
// Level of the octave around f; bands straddling an octave edge count by the part inside.
double octaveLevelDb (const std::array<double, SmartScanResult::numBands>& bands, double f)
{
    const double power = smartScanWindowPower (bands.data(), f / std::sqrt (2.0), f * std::sqrt (2.0));
    return 20.0 * std::log10 (std::max (1e-12, std::sqrt (std::max (1e-24, power))));
}
} // namespace

ParamValueList Moravin::smartScanTargets (const SmartScanResult& r)
{
    const double dyn = r.p95Db - r.p10Db;

    // Peak Reduction whose detector gain brings the estimated peak to 0.8 (flat shelf, no reduction).
    const double peak = std::pow (10.0, (r.p95Db + 0.5 * r.crestDb) / 20.0);
    const double x = 0.8 / peak / 0.9;
    const double pr = std::clamp (20.0 * std::log10 (std::max (1e-12, x)) / 0.45, 0.0, 100.0);

    const double gain = std::clamp (0.15 * dyn + 3.0, 0.0, 12.0);
    const double emph = std::clamp (8.0 * (octaveLevelDb (r.bands, 3000.0) - octaveBandReference (r.bands, 3000.0)) + 50.0,
                                    0.0, 100.0);
    const double mem = std::clamp (2.5 * dyn + 40.0, 30.0, 95.0);
    const double drive = std::clamp (-4.0 * (octaveLevelDb (r.bands, 5000.0) - octaveBandReference (r.bands, 5000.0)) + 20.0,
                                     5.0, 50.0);
    const double mix = r.crestDb > 16.0 ? 80.0 : 100.0;

    return { { "pr", (float) pr },     { "gain", (float) gain },   { "mode", 0.0f },     { "emph", (float) emph },
             { "mem", (float) mem },   { "drive", (float) drive }, { "mix", (float) mix } };
}

} // namespace mavelo
