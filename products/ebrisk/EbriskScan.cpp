#include "Ebrisk.h"

#include <algorithm>

namespace mavelo
{

// The further the median level lies above the noise floor, the less reduction the track needs;
// a floor within 20 dB of the programme needs the more sensitive detector.
ParamValueList Ebrisk::smartScanTargets (const SmartScanResult& result)
{
    const double distance = result.p50Db - result.noiseDb;
    const double amount = std::min (30.0, std::max (4.0, 42.0 - 0.7 * distance));
    const double sens = distance < 20.0 ? 6.0 : 3.0;
    return { { "amount", (float) amount }, { "sens", (float) sens }, { "smooth", 60.0f }, { "mode", 0.0f } };
}

} // namespace mavelo
