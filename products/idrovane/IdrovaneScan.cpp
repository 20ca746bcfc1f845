#include "Idrovane.h"

#include <algorithm>

namespace mavelo
{

ParamValueList Idrovane::smartScanTargets (const SmartScanResult& r)
{
    const double dynamics = r.p95Db - r.p10Db;
    const double comp = std::min (75.0, std::max (25.0, 3.0 * (dynamics - 10.0) + 30.0));

    // The same curve the DSP will run at this Compress setting.
    const double threshold = thresholdFor (comp);
    const double slope = slopeFor (ratioFor (comp));
    const double peakGain = kneeGainDb (r.crestDb / 2.0 + r.levelDb - threshold, slope);
    const double makeUpGain = kneeGainDb (-12.0 - threshold, slope);
    // Cancels the automatic make-up and the reduction at the estimated peak: unity gain there.
    const double out = std::min (12.0, std::max (-6.0, 0.3 * makeUpGain - peakGain));

    const double gate = r.p50Db - r.noiseDb > 20.0 ? std::min (-30.0, std::max (-90.0, r.noiseDb + 6.0)) : -90.0;
    const double energy = r.crestDb < 12.0 ? 40.0 : 15.0;
    const double rel = std::min (400.0, std::max (60.0, 5.0 * dynamics + 80.0));

    return { { "comp", (float) comp },     { "out", (float) out }, { "gate", (float) gate },
             { "energy", (float) energy }, { "rel", (float) rel }, { "ceil", -1.0f } };
}

} // namespace mavelo
