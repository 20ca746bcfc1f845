// Nimbrel's description and smart-scan mapping, on direct calls.
#include "Nimbrel.h"
#include "ScanTargets.h"

#include <gtest/gtest.h>

// The 15 parameters are eight macros, six layer switches at indices 8 to 13, then the output. The
// size is asserted first, because a shorter list would make the indexing below run out of range.
TEST (NimbrelSpec, ThreeNamesAreSharedByAMacroAndASwitch)
{
    const auto& spec = mavelo::Nimbrel::makeSpec();
    ASSERT_EQ (spec.params.size(), 15u);
    for (auto [macro, layer] : { std::pair { "zevo", "on4" }, { "width", "on6" }, { "deess", "on3" } })
        EXPECT_EQ (spec.findParam (macro)->name, spec.findParam (layer)->name) << macro;
    for (int i = 8; i < 14; ++i)
    {
        EXPECT_EQ (spec.params[(size_t) i].defaultValue, 1.0f);
        EXPECT_EQ (spec.params[(size_t) i].choices, juce::StringArray ({ "OFF", "ON" }));
        EXPECT_EQ (spec.params[(size_t) i].group, 3);
    }
}

namespace
{
// Equal power in every band. Since p10Db is fixed at -30, p95Db minus p10Db is exactly the spread:
// 8 gives -22, and a negative spread puts p95Db below p10Db.
mavelo::SmartScanResult flat (double spread, double correlation = 0.95, double crest = 10.0)
{
    mavelo::SmartScanResult r;
    r.bands.fill (1.0e-3);
    r.p10Db = -30.0;
    r.p95Db = -30.0 + spread;
    r.p50Db = -25.0;
    r.crestDb = crest;
    r.correlation = correlation;
    r.valid = true;
    return r;
}

// Each call uses a new plugin, so no earlier scan affects the result. The order check also guards
// the callers: operator[] on the map yields 0 for a missing id, which would otherwise satisfy an
// expected 0.
std::map<juce::String, float> targetsOf (const mavelo::SmartScanResult& r)
{
    mavelo::Nimbrel plugin;
    juce::StringArray order;
    auto out = mavelo::test::targetsById (plugin.smartScanTargets (r), &order);
    EXPECT_EQ (order.joinIntoString (","), "warmth,bright,compress,glue,deess,zevo,width,energy,out");
    return out;
}
} // namespace

TEST (NimbrelScan, AFlatSpectrumWithTheUsualSpread)
{
    auto t = targetsOf (flat (8.0));
    EXPECT_NEAR (t["warmth"], 30.0f, 1e-3f);
    EXPECT_EQ (t["bright"], 0.0f); // a flat top reads 6 dB bright against the tilted reference
    EXPECT_NEAR (t["compress"], 25.0f, 1e-4f);
    EXPECT_NEAR (t["glue"], 20.0f, 1e-4f);
    EXPECT_EQ (t["out"], 0.0f);
    EXPECT_NEAR (t["zevo"], 16.23f, 0.01f);
    EXPECT_NEAR (t["deess"], 55.61f, 0.01f);
    EXPECT_EQ (t["width"], 60.0f);
    EXPECT_EQ (t["energy"], 45.0f);
}

TEST (NimbrelScan, CorrelationCrestAndSpreadSteps)
{
    // A boundary value belongs to the lower step: correlation 0.9 gives 35 and 0.6 gives 10, while
    // 0.61 is back at 35. Likewise a crest of exactly 12 already gives 20.
    EXPECT_EQ (targetsOf (flat (8.0, 0.9))["width"], 35.0f);
    EXPECT_EQ (targetsOf (flat (8.0, 0.6))["width"], 10.0f);
    EXPECT_EQ (targetsOf (flat (8.0, 0.61))["width"], 35.0f);
    EXPECT_EQ (targetsOf (flat (8.0, 0.95, 12.0))["energy"], 20.0f);
    EXPECT_EQ (targetsOf (flat (8.0, 0.95, 11.9))["energy"], 45.0f);

    // Spreads far beyond real material push the targets to their end stops, upper here and lower
    // for -200.
    auto huge = targetsOf (flat (200.0));
    EXPECT_EQ (huge["compress"], 85.0f);
    EXPECT_EQ (huge["glue"], 70.0f);
    EXPECT_EQ (huge["out"], 9.0f);
    auto none = targetsOf (flat (-200.0));
    EXPECT_EQ (none["compress"], 10.0f);
    EXPECT_EQ (none["glue"], 10.0f);
    EXPECT_EQ (none["out"], 0.0f);
}

// A sibilant peak and a strong 150 Hz octave move de-ess and warmth the documented ways.
TEST (NimbrelScan, SpectralShapeMovesTheTonalMacros)
{
    auto r = flat (8.0);
    // Bands hold linear power, so a factor of 100 is 10 log10 (100) = 20 dB.
    r.bands[39] *= 100.0; // +20 dB in one band near 6 kHz
    auto peaked = targetsOf (r);
    EXPECT_GT (peaked["deess"], 70.0f);

    r = flat (8.0);
    for (int j = 0; j < 48; ++j)
        if (mavelo::smartScanBandCentre (j) > 100.0 && mavelo::smartScanBandCentre (j) < 220.0)
            r.bands[(size_t) j] *= 4.0; // +6 dB around 150 Hz
    EXPECT_LT (targetsOf (r)["warmth"], 30.0f);
}

TEST (NimbrelScan, TheSwitchesKeepTheirValues)
{
    mavelo::Nimbrel plugin;
    // Two switches leave their default of ON, so a scan that reset them would be caught.
    plugin.apvts.getParameter ("on2")->setValueNotifyingHost (0.0f);
    plugin.apvts.getParameter ("on5")->setValueNotifyingHost (0.0f);
    plugin.applySmartScan (flat (8.0));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ (plugin.apvts.getRawParameterValue ("on" + juce::String (i))->load(), i == 2 || i == 5 ? 0.0f : 1.0f) << i;
    // Zevo has moved from its default of 25, which proves the scan was applied and the switch
    // checks mean something.
    EXPECT_NEAR (plugin.apvts.getRawParameterValue ("zevo")->load(), 16.23f, 0.01f);
}
