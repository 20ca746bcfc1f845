// The smart scan's proposals for hand-built analyses. The expected figures were worked out
// apart from the product's code, from the band powers of each fixture.
#include <gtest/gtest.h>

#include "ScanTargets.h"
#include "VeltrinRig.h"

#include <cmath>
#include <map>

using mavelo::test::VeltrinRig;

namespace
{
// Every analysis band at 1e-4 (-40 dB), level -20, p10 -30, p95 -14, crest 12.
mavelo::SmartScanResult flatResult()
{
    mavelo::SmartScanResult r;
    r.bands.fill (1.0e-4);
    r.levelDb = -20.0;
    r.p10Db = -30.0;
    r.p50Db = -21.0;
    r.p95Db = -14.0;
    r.crestDb = 12.0;
    r.valid = true;
    return r;
}

std::map<juce::String, float> targetsOf (mavelo::Veltrin& v, const mavelo::SmartScanResult& r, juce::StringArray* order = nullptr)
{
    return mavelo::test::targetsById (v.smartScanTargets (r), order);
}

struct BandExpectation
{
    double t, rg, a, r;
};

void expectBands (const std::map<juce::String, float>& t, const BandExpectation (&bands)[4])
{
    for (int b = 0; b < 4; ++b)
    {
        const juce::String n (b + 1);
        SCOPED_TRACE ("band " + n);
        EXPECT_NEAR (t.at ("t" + n), bands[b].t, 1e-3);
        EXPECT_NEAR (t.at ("rg" + n), bands[b].rg, 1e-3);
        EXPECT_NEAR (t.at ("a" + n), bands[b].a, 1e-4);
        EXPECT_NEAR (t.at ("r" + n), bands[b].r, 1e-3);
        EXPECT_EQ (t.at ("g" + n), 0.0f);
    }
}
} // namespace

// A flat spectrum: every band's centre octave sits at the reference, so every range is a
// 3 dB cut; the top band (centre 4388.62 Hz) earns the 3.40 dB tilt allowance on top.
TEST (VeltrinSmartScan, FlatAnalysis)
{
    mavelo::Veltrin v;
    juce::StringArray order;
    const auto t = targetsOf (v, flatResult(), &order);
    EXPECT_EQ (order.joinIntoString (","), "t1,rg1,a1,r1,g1,t2,rg2,a2,r2,g2,t3,rg3,a3,r3,g3,t4,rg4,a4,r4,g4");
    expectBands (t, { { -24.8305, -3.0, 25.0, 218.0 }, { -32.7822, -3.0, 15.0, 218.0 },
                      { -33.4515, -3.0, 8.0, 218.0 }, { -24.7616, -6.4013, 4.0, 218.0 } });
}

// A curved spectrum (-0.3 dB per analysis band about band 24, bent by -0.04 dB per band
// squared): the bands' levels differ at the default centres 88.99, 503.03, 784.45 and
// 4388.62 Hz, so both branches show, none of them at a limit.
TEST (VeltrinSmartScan, CurvedSpectrumLiftsWeakBandsAndCutsStrongOnes)
{
    mavelo::Veltrin v;
    auto r = flatResult();
    for (int j = 0; j < 48; ++j)
    {
        const double d = j - 24;
        r.bands[(size_t) j] = 1.0e-4 * std::pow (10.0, (-0.3 * d - 0.04 * d * d) / 10.0);
    }
    const auto t = targetsOf (v, r);
    expectBands (t, { { -33.8059, 1.5763, 25.0, 218.0 }, { -32.3646, -4.7858, 15.0, 218.0 },
                      { -33.8058, -4.0238, 8.0, 218.0 }, { -37.7414, 3.8504, 4.0, 218.0 } });
}

// x1 at 40 Hz makes band 1 the octave 20..40 Hz, which no reference octave touches, so
// scaling the analysis bands below 40 Hz sets its relative level directly.
TEST (VeltrinSmartScan, RelativeLevelChoosesTheRange)
{
    struct Case
    {
        double rel, rg, t;
    };
    const Case cases[] = {
        { -10.0, 6.0, -47.1727 },  // weak: lifted, capped at +6, threshold at its level less 4
        { -2.01, 1.407, -39.1827 }, // just weak enough to be lifted
        { -1.99, -3.0, -33.1627 },  // a strong band: the smallest cut, threshold raised by p95 - level
        { 2.0, -5.0, -29.1727 },
        { 9.0, -10.0, -22.1727 },   // capped at -10
    };
    for (const auto& c : cases)
    {
        VeltrinRig rig;
        rig.set ("x1", 40.0f);
        auto r = flatResult();
        for (int j = 0; j <= 4; ++j) // 20 .. 41.07 Hz
            r.bands[(size_t) j] *= std::pow (10.0, c.rel / 10.0);
        const auto t = targetsOf (rig.v, r);
        EXPECT_NEAR (t.at ("rg1"), c.rg, 1e-3) << "rel " << c.rel;
        EXPECT_NEAR (t.at ("t1"), c.t, 1e-3) << "rel " << c.rel;
    }
}

// The attacks scale with the crest factor (crest / 12, within 0.5 to 2.5) and the releases
// follow the spread between p10 and p95 (8 ms per dB plus 90, within 60 to 600 ms).
TEST (VeltrinSmartScan, CrestScalesAttacksSpreadSetsReleases)
{
    mavelo::Veltrin v;
    for (const auto& [crest, scale] : { std::pair { 12.0, 1.0 }, std::pair { 3.0, 0.5 }, std::pair { 40.0, 2.5 },
                                        std::pair { 18.0, 1.5 } })
    {
        auto r = flatResult();
        r.crestDb = crest;
        const auto t = targetsOf (v, r);
        const double defaults[4] = { 25.0, 15.0, 8.0, 4.0 };
        for (int b = 0; b < 4; ++b)
            EXPECT_NEAR (t.at ("a" + juce::String (b + 1)), defaults[b] * scale, 1e-4) << "crest " << crest;
    }
    for (const auto& [spread, release] : { std::pair { 20.0, 250.0 }, std::pair { 0.0, 90.0 }, std::pair { 63.75, 600.0 },
                                           std::pair { 80.0, 600.0 }, std::pair { -5.0, 60.0 } })
    {
        auto r = flatResult();
        r.p10Db = r.p95Db - spread;
        const auto t = targetsOf (v, r);
        for (int b = 1; b <= 4; ++b)
            EXPECT_NEAR (t.at ("r" + juce::String (b)), release, 1e-3) << "spread " << spread;
    }
}

// Crossed crossovers leave band 2 without frequencies: its level is the -240 dB floor, so its
// threshold lands on -60, while its centre octave still gives it a range. The scan proposes
// nothing for the crossovers, the knee or the output, and every gain is 0.
TEST (VeltrinSmartScan, CrossedCrossoversAndWhatIsNeverProposed)
{
    VeltrinRig rig;
    rig.set ({ { "x1", 1000.0f }, { "x2", 500.0f }, { "x3", 3000.0f }, { "g2", 5.0f } });
    const auto t = targetsOf (rig.v, flatResult());
    EXPECT_EQ (t.at ("t2"), -60.0f);
    EXPECT_NEAR (t.at ("rg2"), -3.0, 1e-3);
    EXPECT_NEAR (t.at ("t1"), -23.6569, 1e-3);
    EXPECT_NEAR (t.at ("t3"), -27.0482, 1e-3);
    EXPECT_NEAR (t.at ("rg4"), -8.8603, 1e-3); // centre 7745.97 Hz: 5.86 dB of tilt
    for (const auto& [id, value] : t)
        EXPECT_TRUE (std::isfinite (value)) << id;
    for (const char* untouched : { "x1", "x2", "x3", "knee", "out" })
        EXPECT_EQ (t.count (untouched), 0u) << untouched;
    EXPECT_EQ (t.size(), 20u);

    // Applied, the scan puts band 2's static gain back to 0 and leaves the crossovers alone.
    rig.v.applySmartScan (flatResult());
    EXPECT_EQ (rig.v.rawValues[mavelo::Veltrin::pG2]->load(), 0.0f);
    EXPECT_NEAR (rig.v.rawValues[mavelo::Veltrin::pX2]->load(), 500.0f, 0.01f);
    EXPECT_NEAR (rig.v.rawValues[mavelo::Veltrin::pT2]->load(), -60.0f, 1e-3f);
}
