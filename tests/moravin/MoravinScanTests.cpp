// Moravin's smart-scan suggestions for hand-built analysis results.
#include "Moravin.h"
#include "ScanTargets.h"

#include <gtest/gtest.h>

namespace
{
mavelo::SmartScanResult flatResult (double p10, double p95, double crest)
{
    mavelo::SmartScanResult r;
    r.bands.fill (1.0);
    r.p10Db = p10;
    r.p50Db = 0.5 * (p10 + p95);
    r.p95Db = p95;
    r.crestDb = crest;
    r.levelDb = r.p50Db;
    r.valid = true;
    return r;
}

std::map<juce::String, float> targetsOf (const mavelo::SmartScanResult& r)
{
    mavelo::Moravin plugin;
    juce::StringArray order;
    auto out = mavelo::test::targetsById (plugin.smartScanTargets (r), &order);
    EXPECT_EQ (order.joinIntoString (","), "pr,gain,mode,emph,mem,drive,mix");
    return out;
}
} // namespace

TEST (MoravinScan, PeakReductionFromThePeakEstimate)
{
    struct Case { double p95, crest, pr; };
    for (const auto& c : { Case { -20.0, 0.0, 42.17 }, Case { -30.0, 20.0, 42.17 }, Case { -30.0, 10.0, 53.28 }, Case { -1.02, 0.0, 0.0 },
                           Case { -10.0, 20.0, 0.0 }, Case { -46.03, 0.0, 100.0 }, Case { -70.0, 4.0, 100.0 } })
        EXPECT_NEAR (targetsOf (flatResult (c.p95 - 10.0, c.p95, c.crest))["pr"], c.pr, 0.01)
            << "p95 " << c.p95 << " crest " << c.crest;
}

TEST (MoravinScan, GainAndMemoryFromTheDynamics)
{
    struct Case { double dyn, gain, mem; };
    for (const auto& c : { Case { 0.0, 3.0, 40.0 }, Case { 20.0, 6.0, 90.0 }, Case { 22.0, 6.3, 95.0 },
                           Case { 60.0, 12.0, 95.0 }, Case { 80.0, 12.0, 95.0 }, Case { -8.0, 1.8, 30.0 } })
    {
        auto t = targetsOf (flatResult (-30.0 - c.dyn, -30.0, 6.0));
        EXPECT_NEAR (t["gain"], c.gain, 1e-4) << "dyn " << c.dyn;
        EXPECT_NEAR (t["mem"], c.mem, 1e-4) << "dyn " << c.dyn;
    }
}

TEST (MoravinScan, ModeIsAlwaysCompressAndMixFollowsTheCrestSeam)
{
    struct Case { double crest; float mix; };
    for (const auto& c : { Case { 16.0, 100.0f }, Case { 16.1, 80.0f }, Case { 3.0, 100.0f }, Case { 30.0, 80.0f } })
    {
        auto t = targetsOf (flatResult (-40.0, -20.0, c.crest));
        EXPECT_EQ (t["mix"], c.mix) << "crest " << c.crest;
        EXPECT_EQ (t["mode"], 0.0f);
    }
}

// With equal band powers every octave holds the same power, so the 3 kHz and 5 kHz octaves sit
// 3 log2(1.5) and 3 log2(2.5) dB above the reference, which falls 3 dB per octave above 2 kHz.
TEST (MoravinScan, EmphasisAndDriveFromTheBrightOctaves)
{
    const double above3k = 3.0 * std::log2 (1.5), above5k = 3.0 * std::log2 (2.5);
    auto flat = targetsOf (flatResult (-30.0, -15.0, 8.0));
    EXPECT_NEAR (flat["emph"], 8.0 * above3k + 50.0, 0.01);
    EXPECT_NEAR (flat["drive"], 5.0, 1e-6); // -4 * 3.97 + 20 is below the 5 % floor

    // Bands from 3080 Hz up (band 35 on) 5 dB down: the whole 5 kHz octave drops by 5 dB while the
    // reference octaves (up to 2828 Hz) are untouched; 2.23 of the 4.82 bands of the 3 kHz
    // octave (3080 to 4243 Hz) drop too.
    auto r = flatResult (-30.0, -15.0, 8.0);
    const double down = std::pow (10.0, -0.5);
    for (int b = 35; b < 48; ++b)
        r.bands[(size_t) b] = down;
    auto tilted = targetsOf (r);
    EXPECT_NEAR (tilted["drive"], -4.0 * (above5k - 5.0) + 20.0, 0.01);

    const double bandsPerOctave = std::log (2.0) / (std::log (1000.0) / 48.0);
    const double droppedBands = std::log (3000.0 * std::sqrt (2.0) / (20.0 * std::pow (1000.0, 35.0 / 48.0))) / (std::log (1000.0) / 48.0);
    const double octaveDb = 10.0 * std::log10 (bandsPerOctave - droppedBands + droppedBands * down);
    const double flatOctaveDb = 10.0 * std::log10 (bandsPerOctave);
    EXPECT_NEAR (tilted["emph"], 8.0 * (octaveDb - flatOctaveDb + above3k) + 50.0, 0.05);

    // Far brighter or far duller highs run into the clamps.
    for (int b = 33; b < 48; ++b)
        r.bands[(size_t) b] = 1000.0;
    auto bright = targetsOf (r);
    EXPECT_EQ (bright["emph"], 100.0f);
    EXPECT_EQ (bright["drive"], 5.0f);
    for (int b = 33; b < 48; ++b)
        r.bands[(size_t) b] = 1e-3;
    auto dull = targetsOf (r);
    EXPECT_EQ (dull["emph"], 0.0f);
    EXPECT_EQ (dull["drive"], 50.0f);
}
