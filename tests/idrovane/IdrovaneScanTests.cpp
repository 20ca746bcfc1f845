// Idrovane's smart-scan suggestions for hand-built analysis results.
#include "Idrovane.h"
#include "ScanTargets.h"

#include <gtest/gtest.h>

namespace
{
struct Levels { double level, p10, p50, p95, noise, crest; };

std::map<juce::String, float> targetsOf (const Levels& l)
{
    mavelo::SmartScanResult r;
    r.levelDb = l.level;
    r.p10Db = l.p10;
    r.p50Db = l.p50;
    r.p95Db = l.p95;
    r.noiseDb = l.noise;
    r.crestDb = l.crest;
    r.valid = true;

    mavelo::Idrovane plugin;
    juce::StringArray order;
    auto out = mavelo::test::targetsById (plugin.smartScanTargets (r), &order);
    EXPECT_EQ (order.joinIntoString (","), "comp,out,gate,energy,rel,ceil");
    return out;
}
} // namespace

TEST (IdrovaneScan, WorkedCases)
{
    struct Case { Levels in; float comp, out, gate, energy, rel; };
    for (const auto& c : { Case { { -18, -30, -20, -10, -70, 12 }, 60.0f, 6.49f, -64.0f, 15.0f, 180.0f },
                           Case { { -24, -40, -26, -14, -60, 10 }, 75.0f, 4.48f, -54.0f, 40.0f, 210.0f } })
    {
        auto t = targetsOf (c.in);
        EXPECT_NEAR (t["comp"], c.comp, 1e-4);
        EXPECT_NEAR (t["out"], c.out, 0.005);
        EXPECT_NEAR (t["gate"], c.gate, 1e-4);
        EXPECT_EQ (t["energy"], c.energy);
        EXPECT_NEAR (t["rel"], c.rel, 1e-4);
        EXPECT_EQ (t["ceil"], -1.0f);
    }
}

TEST (IdrovaneScan, ClampsAndSeams)
{
    // No dynamics: Compress and Release at their floors.
    auto flat = targetsOf ({ -20, -20, -20, -20, -80, 12 });
    EXPECT_EQ (flat["comp"], 25.0f);
    EXPECT_EQ (flat["rel"], 80.0f);
    EXPECT_EQ (flat["energy"], 15.0f); // a crest of exactly 12 dB is not below 12

    EXPECT_EQ (targetsOf ({ -20, -70, -20, -6, -90, 8 })["rel"], 400.0f); // 64 dB of dynamics

    // The gate opens only when the median sits more than 20 dB above the noise floor.
    EXPECT_EQ (targetsOf ({ -20, -30, -20, -10, -40, 8 })["gate"], -90.0f);
    EXPECT_NEAR (targetsOf ({ -20, -30, -20, -10, -40.01, 8 })["gate"], -34.01f, 1e-4);
    EXPECT_EQ (targetsOf ({ 3, -5, 1, 3, -20, 8 })["gate"], -30.0f);
    EXPECT_EQ (targetsOf ({ -20, -30, -20, -10, -120, 8 })["gate"], -90.0f);

    // Peaks far below the threshold: the trim only takes the automatic make-up back (-0.3 x 14.4 dB
    // at Compress 75); far above it the trim stops at 12 dB.
    EXPECT_NEAR (targetsOf ({ -80, -90, -80, -60, -120, 0 })["out"], -4.32f, 1e-4);
    EXPECT_EQ (targetsOf ({ 20, 10, 15, 20, -60, 20 })["out"], 12.0f);
}
