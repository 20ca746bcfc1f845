// Ysandor's smart-scan mapping on hand-built analysis results.
#include "ScanTargets.h"
#include "Ysandor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using mavelo::SmartScanResult;

SmartScanResult flat (double power)
{
    SmartScanResult r;
    r.bands.fill (power);
    r.sibilanceHz = 6390.0;
    r.sibilanceDb = -30.0;
    r.valid = true;
    return r;
}

// The scan's value for one id.
float target (const SmartScanResult& r, const char* id)
{
    mavelo::Ysandor plugin;
    return mavelo::test::targetsById (plugin.smartScanTargets (r)).at (id);
}

// A flat spectrum: no band stands out and every octave has the same level, so the 6 kHz octave
// lies 3 log2 (3) dB above the reference falling 3 dB per octave above 2 kHz.
constexpr double flatRange = 10.754887502163468;
} // namespace

TEST (YsandorScan, FrequencyAndThresholdFollowTheSibilance)
{
    for (auto [hz, freq] : { std::pair { 3800.0, 4500.0f }, { 9200.0, 8000.0f }, { 6390.0, 6390.0f }, { 5123.4, 5123.4f } })
    {
        auto r = flat (1.0e-4);
        r.sibilanceHz = hz;
        EXPECT_EQ (target (r, "freq"), freq) << hz << " Hz";
    }
    for (auto [db, thr] : { std::pair { -20.0, -21.0f }, { -75.0, -60.0f }, { 3.0, 0.0f }, { -59.0, -60.0f } })
    {
        auto r = flat (1.0e-4);
        r.sibilanceDb = db;
        EXPECT_EQ (target (r, "thr"), thr) << db << " dB";
    }
}

TEST (YsandorScan, FlatSpectrumAndSilence)
{
    EXPECT_FLOAT_EQ (target (flat (1.0e-4), "range"), (float) flatRange);
    EXPECT_FLOAT_EQ (target (flat (3.0), "range"), (float) flatRange);
    EXPECT_FLOAT_EQ (target (flat (0.0), "range"), (float) flatRange);
    const SmartScanResult silent = flat (0.0);
    EXPECT_NEAR (mavelo::octaveBandReference (silent.bands, 6000.0), -244.754887502163468, 1.0e-9);
}

// A valley around the sibilance region: every band there lies below its neighbours (the
// largest rise is -2 dB, from 3 dB per band either side of a bottom between bands 39 and 40),
// and the region is far below the track's balance, so the excess counts as 0: 0 - 3 + 6 = 3,
// raised to the minimum of 4.
TEST (YsandorScan, NegativePeakAndExcessGiveTheMinimum)
{
    auto r = flat (1.0);
    for (int j = 35; j < SmartScanResult::numBands; ++j)
        r.bands[(size_t) j] = std::pow (10.0, (-40.0 + 3.0 * std::abs (j - 39.5)) / 10.0);
    EXPECT_FLOAT_EQ (target (r, "range"), 4.0f);

    // The same valley only 1 dB per band deep rises by -2/3 dB at most: 0 - 1 + 6 = 5.
    for (int j = 35; j < SmartScanResult::numBands; ++j)
        r.bands[(size_t) j] = std::pow (10.0, (-40.0 + 1.0 * std::abs (j - 39.5)) / 10.0);
    EXPECT_NEAR (target (r, "range"), 5.0f, 1.0e-5);
}

// A band of the sibilance region 12 dB above its flat neighbours: 1.5 x 12 = 18 dB on top of
// the excess, clamped to 16. The same band outside 4.5 to 8 kHz (and outside every octave the
// range reads) changes nothing, however strong.
TEST (YsandorScan, OnlySibilanceBandsEnterThePeak)
{
    for (int band : { 38, 39, 40, 41 })
    {
        auto r = flat (1.0e-4);
        r.bands[(size_t) band] *= std::pow (10.0, 12.0 / 10.0);
        EXPECT_EQ (target (r, "range"), 16.0f) << "band " << band;
    }
    for (int band : { 35, 36, 43, 44, 45 })
    {
        auto r = flat (1.0e-4);
        r.bands[(size_t) band] *= 1.0e3;
        EXPECT_FLOAT_EQ (target (r, "range"), (float) flatRange) << "band " << band;
    }
}

// Five suggestions in a fixed order; the mode goes back to "SPLIT" and listening off, and the
// output gain is never touched.
TEST (YsandorScan, ModeAndListenAlwaysReset)
{
    mavelo::Ysandor plugin;
    for (const char* id : { "mode", "listen", "out" })
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (1.0f);
    }
    juce::StringArray order;
    const auto byId = mavelo::test::targetsById (plugin.smartScanTargets (flat (1.0e-4)), &order);
    EXPECT_EQ (order, juce::StringArray ({ "freq", "thr", "range", "mode", "listen" }));
    EXPECT_EQ (byId.at ("mode"), 0.0f);
    EXPECT_EQ (byId.at ("listen"), 0.0f);
}
