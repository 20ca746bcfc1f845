// Jastrel's smart-scan suggestions for hand-built analysis results.
#include "Jastrel.h"
#include "ScanTargets.h"

#include <gtest/gtest.h>

namespace
{
struct Levels { double p10, p50, p95, noise; };

std::map<juce::String, float> targetsOf (const Levels& l)
{
    mavelo::SmartScanResult r;
    r.p10Db = l.p10;
    r.p50Db = l.p50;
    r.p95Db = l.p95;
    r.noiseDb = l.noise;
    r.valid = true;

    mavelo::Jastrel plugin;
    juce::StringArray order;
    auto out = mavelo::test::targetsById (plugin.smartScanTargets (r), &order);
    // A map's [] gives 0 for a missing id, which would pass where a target of 0 is expected; the
    // joined order catches that.
    EXPECT_EQ (order.joinIntoString (","), "target,range,speed,sens");
    EXPECT_EQ (out["speed"], 50.0f);
    return out;
}
} // namespace

TEST (JastrelScan, TargetIsTheRoundedMedianWithinTheRange)
{
    // Halves round away from zero: -17.5 gives -18 and -18.5 gives -19. -52.3 is held at -40 and
    // 2.0 at 0.
    struct Case { double p50; float target; };
    for (const auto& c : { Case { -17.5, -18 }, Case { -17.4, -17 }, Case { -52.3, -40 }, Case { 2.0, 0 },
                           Case { -18.5, -19 }, Case { -0.4, 0 } })
        EXPECT_EQ (targetsOf ({ -30, c.p50, -10, -70 })["target"], c.target) << c.p50;
}

TEST (JastrelScan, RangeIsHalfTheSpreadOfTheFrameLevels)
{
    // From -27 to -10 is 17 dB, half is 8.5. A spread of 4 gives 2 and is raised to 3, 30 gives 15
    // and is cut to 12, and reversed levels give -5, which also ends at 3.
    struct Case { double p10, p95; float range; };
    for (const auto& c : { Case { -30, -10, 10 }, Case { -22, -18, 3 }, Case { -40, -10, 12 }, Case { -10, -20, 3 },
                           Case { -27, -10, 8.5f } })
        EXPECT_EQ (targetsOf ({ c.p10, -20, c.p95, -70 })["range"], c.range) << c.p10 << " " << c.p95;
}

TEST (JastrelScan, SensitivitySitsEightDecibelsAboveTheNoise)
{
    // -70 + 8 is -62. -95 gives -87 and is held at -80; -20 gives -12 and is held at -20; -88 and
    // -28 land exactly on the limits.
    struct Case { double noise; float sens; };
    for (const auto& c : { Case { -70, -62 }, Case { -95, -80 }, Case { -20, -20 }, Case { -88, -80 }, Case { -28, -20 } })
        EXPECT_EQ (targetsOf ({ -30, -20, -10, c.noise })["sens"], c.sens) << c.noise;
}
