// Ebrisk's smart-scan suggestions from how far the median level lies above the noise floor.
#include "Ebrisk.h"
#include "ScanTargets.h"

#include <gtest/gtest.h>

namespace
{
mavelo::SmartScanResult analysis (double p50Db, double noiseDb)
{
    mavelo::SmartScanResult r;
    r.p50Db = p50Db;
    r.noiseDb = noiseDb;
    return r;
}
} // namespace

TEST (EbriskScan, DistanceAboveTheFloorSetsReductionAndSensitivity)
{
    struct Case
    {
        double p50, noise;
        float amount, sens;
    };
    // The expected amounts follow 42 - 0.7 * distance, held to 4..30: 40 dB gives 42 - 28 = 14,
    // and 19.9 dB gives 42 - 13.93 = 28.07. Sensitivity is 6 below 20 dB and 3 from 20 dB on, so
    // the last two rows stand on either side of that step.
    const Case cases[] = {
        { -30.0, -40.0, 30.0f, 6.0f }, // 10 dB: 35 capped at 30
        { -20.0, -60.0, 14.0f, 3.0f }, // 40 dB
        { -10.0, -70.0, 4.0f, 3.0f },  // 60 dB: 0 raised to the lowest 4
        { -50.0, -70.0, 28.0f, 3.0f }, // exactly 20 dB: the less sensitive setting
        { -50.1, -70.0, 28.07f, 6.0f },
    };
    mavelo::Ebrisk fx;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("distance " + std::to_string (c.p50 - c.noise));
        juce::StringArray order;
        auto t = mavelo::test::targetsById (fx.smartScanTargets (analysis (c.p50, c.noise)), &order);
        EXPECT_EQ (order, juce::StringArray ({ "amount", "sens", "smooth", "mode" })) << "out is never suggested";
        EXPECT_NEAR (t["amount"], c.amount, 1.0e-4);
        EXPECT_EQ (t["sens"], c.sens);
    }
}

TEST (EbriskScan, AlwaysAdaptWithSmoothing60WhateverWasSet)
{
    mavelo::Ebrisk fx;
    // These calls take the normalised 0..1 value, while the targets checked below are in the
    // parameters' own units.
    fx.apvts.getParameter ("mode")->setValueNotifyingHost (1.0f);
    fx.apvts.getParameter ("smooth")->setValueNotifyingHost (0.1f);
    // With the median at -18 dB the distances are 72, 27 and 2 dB, so both limits of the reduction
    // and its sloping part are visited.
    for (double noise : { -90.0, -45.0, -20.0 })
    {
        auto t = mavelo::test::targetsById (fx.smartScanTargets (analysis (-18.0, noise)));
        EXPECT_EQ (t["smooth"], 60.0f);
        EXPECT_EQ (t["mode"], 0.0f);
    }
}
