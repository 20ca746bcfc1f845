// Ulmenor's smart-scan suggestions for hand-built analysis results.
#include "ScanTargets.h"
#include "Ulmenor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::map<juce::String, float> targetsOf (const mavelo::SmartScanResult& r)
{
    mavelo::Ulmenor plugin;
    juce::StringArray order;
    auto out = mavelo::test::targetsById (plugin.smartScanTargets (r), &order);
    EXPECT_EQ (order.joinIntoString (","), "width,spread,mono,haas,center");
    return out;
}

mavelo::SmartScanResult withCorrelation (double correlation, double sideMidDb = -20.0)
{
    mavelo::SmartScanResult r;
    r.correlation = correlation;
    r.sideMidDb = sideMidDb;
    r.valid = true;
    return r;
}

double edge (int i) { return 20.0 * std::pow (1000.0, i / 48.0); }

// Level in dB of a power, as the mapping reads band energies.
double levelDb (double power) { return 20.0 * std::log10 (std::max (1.0e-12, std::sqrt (std::max (1.0e-24, power)))); }
} // namespace

TEST (UlmenorScan, WidthSpreadAndCenterFromTheCorrelation)
{
    struct Case { double c, s; float width, spread, center; };
    for (const auto& k : { Case { 0.97, -40, 145, 25, -1 }, Case { 0.99, -20, 145, 25, -1 }, Case { 0.99, -35, 150, 60, 0 },
                           Case { 0.99, -30, 145, 25, -1 }, Case { 0.8, -40, 125, 5, -1 }, Case { 0.5, -10, 125, 5, -1 },
                           Case { 0.4, -10, 105, 5, -1 }, Case { -0.3, -10, 105, 5, -1 }, Case { -1.0, 0, 105, 5, -1 } })
    {
        auto t = targetsOf (withCorrelation (k.c, k.s));
        EXPECT_EQ (t["width"], k.width) << k.c << " " << k.s;
        EXPECT_EQ (t["spread"], k.spread) << k.c << " " << k.s;
        EXPECT_EQ (t["center"], k.center) << k.c << " " << k.s;
        EXPECT_EQ (t["haas"], 0.0f);
    }
}

// Band 5 lies wholly below 150 Hz and band 20 wholly between 150 Hz and 2 kHz, so each counts
// in full toward one energy.
TEST (UlmenorScan, MonoRisesWhenTheLowsAreStrong)
{
    auto withBands = [] (double low, double lowMid) {
        auto r = withCorrelation (0.9);
        r.bands[5] = low;
        r.bands[20] = lowMid;
        return targetsOf (r)["mono"];
    };
    // A pair of powers whose levels differ by exactly -6 dB in double arithmetic.
    double low = 0.0, lowMid = 1.0;
    for (int attempt = 0; attempt < 4096 && ! (levelDb (low) - levelDb (lowMid) == -6.0); ++attempt)
    {
        lowMid = std::nextafter (lowMid, 2.0);
        low = std::pow (10.0, -0.6) * lowMid;
        for (int step = 0; step < 8 && levelDb (low) - levelDb (lowMid) != -6.0; ++step)
            low = std::nextafter (low, levelDb (low) - levelDb (lowMid) > -6.0 ? 0.0 : 2.0);
    }
    ASSERT_EQ (levelDb (low) - levelDb (lowMid), -6.0);
    EXPECT_EQ (withBands (low, lowMid), 120.0f) << "exactly -6 dB";
    EXPECT_EQ (withBands (std::pow (10.0, -0.59), 1.0), 160.0f) << "-5.9 dB";
    EXPECT_EQ (withBands (std::pow (10.0, -0.61), 1.0), 120.0f) << "-6.1 dB";
    EXPECT_EQ (withBands (0.0, 0.0), 160.0f) << "all-zero bands: -240 dB both";
    EXPECT_EQ (withBands (0.0, 1.0e-9), 120.0f);
}

// The band straddling 150 Hz adds to both energies in proportion to the logarithmic position
// of 150 Hz inside it.
TEST (UlmenorScan, TheStraddlingBandIsSplitLogarithmically)
{
    int straddling = 0;
    while (edge (straddling + 1) <= 150.0)
        ++straddling;
    ASSERT_LT (edge (straddling), 150.0);
    const double share = std::log (150.0 / edge (straddling)) / std::log (edge (straddling + 1) / edge (straddling));

    // The whole-band power below 150 Hz that brings the difference to exactly -6 dB.
    const double threshold = std::pow (10.0, -0.6) * (1.0 - share) - share;
    for (auto [scale, mono] : { std::pair { 0.998, 120.0f }, std::pair { 1.002, 160.0f } })
    {
        auto r = withCorrelation (0.9);
        r.bands[(size_t) straddling] = 1.0;
        r.bands[(size_t) straddling - 1] = threshold * scale;
        EXPECT_EQ (targetsOf (r)["mono"], mono) << "scale " << scale;
    }
}
