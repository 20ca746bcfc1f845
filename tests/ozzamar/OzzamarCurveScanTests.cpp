// What the curve screen and the smart scan get from the multiband compressor.
#include <gtest/gtest.h>

#include "AudioMeasure.h"
#include "OzzamarRig.h"
#include "ScanTargets.h"

#include <map>

using mavelo::test::OzzamarRig;
namespace measure = mavelo::measure;

// A fresh processor draws a flat line at its band gains with markers at the crossovers.
TEST (OzzamarCurve, FreshProcessorIsFlatWithDefaultMarkers)
{
    mavelo::Ozzamar oz;
    EXPECT_TRUE (oz.hasResponseCurve());
    const auto markers = oz.curveMarkers();
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_NEAR (markers[0], 396.0, 1e-3);
    EXPECT_NEAR (markers[1], 639.0, 1e-3);
    EXPECT_NEAR (markers[2], 963.0, 1e-3);
    for (double f : { 20.0, 396.0, 1000.0, 3960.0, 9630.0, 20000.0 })
        EXPECT_NEAR (oz.responseDb (f), 0.0, 1e-9) << f;

    // The audio path's crossovers start at the same frequencies.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (oz.effectiveCrossover (i), markers[(size_t) i], 1e-3) << i;
}

// With the bells idle the curve is a staircase of the band gains; a frequency on a crossover
// belongs to the band above, and the steps stand where the parameters say, even where the
// audio path has to spread the crossovers apart.
TEST (OzzamarCurve, StaircaseFollowsTheParameters)
{
    OzzamarRig rig;
    rig.set ({ { "g1", -3.0f }, { "g2", 2.0f }, { "g3", 5.0f }, { "g4", -7.0f } });

    struct Case
    {
        float x1, x2, x3;
    };
    for (const auto& c : { Case { 396, 639, 963 }, Case { 1000, 1100, 1200 } })
    {
        rig.set ({ { "x1", c.x1 }, { "x2", c.x2 }, { "x3", c.x3 } });
        const auto markers = rig.oz.curveMarkers();
        ASSERT_EQ (markers.size(), 3u);
        const double x1 = markers[0], x2 = markers[1], x3 = markers[2];
        EXPECT_NEAR (x1, c.x1, 0.01);
        EXPECT_NEAR (x2, c.x2, 0.01);
        EXPECT_NEAR (x3, c.x3, 0.01);

        const std::pair<double, double> steps[] = {
            { 20.0, -3.0 }, { x1 * 0.999, -3.0 }, { x1, 2.0 }, { 0.5 * (x1 + x2), 2.0 },
            { x2, 5.0 },    { x3 * 0.999, 5.0 },  { x3, -7.0 }, { 20000.0, -7.0 },
        };
        for (const auto& [f, db] : steps)
            EXPECT_NEAR (rig.oz.responseDb (f), db, 1e-4) << f << " Hz with crossovers " << c.x1 << ", " << c.x2;
    }
}

// The curve is the band gain minus the band's published reduction, and a working bell shows
// as a dip centred on its frequency with the width of its Q.
TEST (OzzamarCurve, ShowsReductionAndBellDip)
{
    OzzamarRig rig;
    rig.set ({ { "fb_r", 0.0f }, { "fa_f", 3000.0f }, { "fa_q", 2.0f }, { "fa_r", -8.0f }, { "g1", 4.0f } });
    rig.prepare (48000.0);
    rig.run (measure::dc (1.0, 24000));                          // the low band reduces by 12 dB
    EXPECT_NEAR (rig.oz.responseDb (50.0), 4.0 - 12.0, 0.01);

    // A -6 dBFS tone at 3 kHz: bell A at its full range, on top of the top band's reduction.
    rig.run (measure::sine (3000.0, 48000.0, 24000, 0.5));
    const double band = -rig.meter (3);
    ASSERT_LT (band, -3.0);
    EXPECT_NEAR (rig.oz.responseDb (3000.0) - band, -8.0, 0.01);

    // Q 2 puts the half-depth points near f (sqrt(1 + 1/16) -+ 1/4).
    const double below = 3000.0 * (std::sqrt (1.0 + 1.0 / 16.0) - 0.25);
    const double above = 3000.0 * (std::sqrt (1.0 + 1.0 / 16.0) + 0.25);
    EXPECT_NEAR (rig.oz.responseDb (below) - band, -4.0, 0.3);
    EXPECT_NEAR (rig.oz.responseDb (above) - band, -4.0, 0.3);
    EXPECT_GT (rig.oz.responseDb (1500.0) - band, -1.5);
}

//==============================================================================
namespace
{
mavelo::SmartScanResult flatResult (double p10, double p95)
{
    mavelo::SmartScanResult r;
    r.bands.fill (1.0e-4); // -40 dB in every analysis band
    r.levelDb = -14.0;
    r.p10Db = p10;
    r.p50Db = -13.0;
    r.p95Db = p95;
    r.crestDb = 12.0;
    r.sibilanceDb = -20.0;
    r.valid = true;
    return r;
}

std::map<juce::String, float> targetsOf (mavelo::Ozzamar& oz, const mavelo::SmartScanResult& r, juce::StringArray* order = nullptr)
{
    return mavelo::test::targetsById (oz.smartScanTargets (r), order);
}
} // namespace

// A flat spectrum: every band at the reference except the top one, whose centre earns the
// 3 dB-per-octave allowance above 2 kHz; no peaks, so both bells take the smallest cut at
// the lowest candidate of their regions.
TEST (OzzamarSmartScan, FlatSpectrum)
{
    mavelo::Ozzamar oz;
    juce::StringArray order;
    const auto t = targetsOf (oz, flatResult (-28.0, -10.0), &order);

    EXPECT_EQ (order.joinIntoString (","), "t1,r1,g1,t2,r2,g2,t3,r3,g3,t4,r4,g4,fa_f,fa_q,fa_t,fa_r,fb_f,fb_q,fb_t,fb_r,att,rel,knee,mix");

    const std::pair<const char*, double> expected[] = {
        { "t1", -25.8305 }, { "r1", 3.0 },  { "g1", 0.0 },       { "t2", -33.7822 }, { "r2", 3.0 },    { "g2", 0.0 },
        { "t3", -34.4515 }, { "r3", 3.0 },  { "g3", 0.0 },       { "t4", -25.7616 }, { "r4", 3.5102 }, { "g4", -1.3605 },
        { "fa_f", 1611.68 }, { "fa_q", 3.0 }, { "fa_t", -32.3816 }, { "fa_r", -2.0 },
        { "fb_f", 5096.59 }, { "fb_q", 2.5 }, { "fb_t", -23.0 },    { "fb_r", -2.0 },
        { "att", 12.0 },     { "rel", 224.0 }, { "knee", 6.0 },     { "mix", 100.0 },
    };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (t.at (id), value, 2e-3 * std::max (1.0, std::abs (value))) << id;
}

// The base ratio steps at dynamics strictly above 10 and 18 dB; release follows the dynamics.
TEST (OzzamarSmartScan, DynamicsChooseBaseRatioAndRelease)
{
    mavelo::Ozzamar oz;
    struct Case
    {
        double p10, ratio, release;
    };
    for (const auto& c : { Case { -20.0, 2.0, 160.0 }, Case { -20.5, 3.0, 164.0 }, Case { -28.0, 3.0, 224.0 },
                           Case { -28.5, 4.0, 228.0 }, Case { -90.0, 4.0, 500.0 } })
    {
        const auto t = targetsOf (oz, flatResult (c.p10, -10.0));
        EXPECT_FLOAT_EQ (t.at ("r2"), (float) c.ratio) << c.p10;
        EXPECT_FLOAT_EQ (t.at ("rel"), (float) c.release) << c.p10;
    }
}

// A band 10 dB above the reference gets the ratio 1.5 up and the gain 4 dB down; the bands
// follow the crossovers as the user set them.
TEST (OzzamarSmartScan, LoudBandIsTamed)
{
    OzzamarRig rig;
    rig.set ("x1", 60.0f);
    auto r = flatResult (-20.0, -10.0); // base ratio 2
    for (int k = 0; k <= 8; ++k)        // 20 .. 73 Hz, below every reference octave
        r.bands[(size_t) k] *= 10.0;
    const auto t = targetsOf (rig.oz, r);
    EXPECT_NEAR (t.at ("r1"), 3.5, 1e-4);
    EXPECT_NEAR (t.at ("g1"), -4.0, 1e-4);
    EXPECT_NEAR (t.at ("t1"), -20.1725, 2e-3);
    EXPECT_NEAR (t.at ("r2"), 2.0, 1e-4);
    EXPECT_NEAR (t.at ("g2"), 0.0, 1e-4);
    EXPECT_NEAR (t.at ("t2"), -24.4163, 2e-3);
}

// Each bell sits on the most prominent band of its region and cuts 1.2 dB per dB of
// prominence, within 2 to 9 dB; the scan never touches the crossovers or the output.
TEST (OzzamarSmartScan, BellsFindThePeaks)
{
    mavelo::Ozzamar oz;
    auto r = flatResult (-28.0, -10.0);
    r.bands[35] *= std::pow (10.0, 0.5); // 5 dB peak at 3309.6 Hz
    r.bands[40] *= 10.0;                 // 10 dB peak at 6796.4 Hz
    const auto t = targetsOf (oz, r);
    EXPECT_NEAR (t.at ("fa_f"), 3309.63, 0.01);
    EXPECT_NEAR (t.at ("fa_r"), -6.0, 1e-4);
    EXPECT_NEAR (t.at ("fa_t"), -30.3594, 2e-3);
    EXPECT_NEAR (t.at ("fb_f"), 6796.42, 0.01);
    EXPECT_NEAR (t.at ("fb_r"), -9.0, 1e-4);
    for (const char* untouched : { "x1", "x2", "x3", "out" })
        EXPECT_EQ (t.count (untouched), 0u) << untouched;
}

// Crossovers out of order leave the band between them empty: its level is the -240 dB floor,
// so its threshold lands on the -60 dB limit, and nothing comes out non-finite.
TEST (OzzamarSmartScan, EmptyBandBetweenCrossedCrossovers)
{
    OzzamarRig rig;
    rig.set ({ { "x1", 1000.0f }, { "x2", 500.0f } });
    const auto t = targetsOf (rig.oz, flatResult (-28.0, -10.0));
    EXPECT_FLOAT_EQ (t.at ("t2"), -60.0f);
    for (const auto& [id, value] : t)
        EXPECT_TRUE (std::isfinite (value)) << id;
}
