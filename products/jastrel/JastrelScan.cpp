// Jastrel's answer to a smart scan: the median frame level as the target, half the spread of
// the frame levels as the range, the middle speed and a floor 8 dB above the noise.
#include "Jastrel.h"

#include <algorithm>

namespace mavelo
{

ParamValueList Jastrel::smartScanTargets (const SmartScanResult& result)
{
    const double targetDb = std::min (0.0, std::max (-40.0, (double) roundHalfAway (result.p50Db)));
    const double rangeDb = std::min (12.0, std::max (3.0, (result.p95Db - result.p10Db) * 0.5));
    const double sensDb = std::min (-20.0, std::max (-80.0, result.noiseDb + 8.0));

    return { { "target", (float) targetDb },
             { "range", (float) rangeDb },
             { "speed", 50.0f },
             { "sens", (float) sensDb } };
}

} // namespace mavelo
