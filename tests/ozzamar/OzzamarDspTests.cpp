// The multiband compressor's signal path, judged by measured audio.
#include <gtest/gtest.h>

#include "AudioMeasure.h"
#include "CrossoverChecks.h"
#include "OzzamarRig.h"
#include "dsp/PairMath.h"

#include <cmath>

using mavelo::test::CrossoverCase;
using mavelo::test::OzzamarRig;
namespace measure = mavelo::measure;

namespace
{
class OzzamarFlatSum : public ::testing::TestWithParam<CrossoverCase>
{
};
} // namespace

// Neutral bands and bells: the four bands sum to an all-pass, whatever the crossovers.
TEST_P (OzzamarFlatSum, BandsSumToFlatMagnitude)
{
    OzzamarRig rig;
    rig.neutral();
    mavelo::test::expectFlatCrossoverSum (rig, GetParam());
}

INSTANTIATE_TEST_SUITE_P (
    Crossovers, OzzamarFlatSum,
    ::testing::Values (CrossoverCase { 48000.0, 396, 639, 963, 396, 639, 963 },
                       CrossoverCase { 44100.0, 120, 396, 2400, 120, 396, 2400 },
                       CrossoverCase { 96000.0, 40, 80, 150, 40, 80, 150 },
                       // too close together: spread to factors of 1.26
                       CrossoverCase { 48000.0, 1000, 1100, 1200, 1000, 1260, 1587.6 },
                       // the top crossover is held at 0.45 fs
                       CrossoverCase { 32000.0, 2000, 5000, 16000, 2000, 5000, 14400 }));

// Only the lowest band passes DC, so DC draws band 1's static curve: threshold -18 dB,
// ratio 3, knee 6 dB (the defaults).
TEST (OzzamarDynamics, StaticCurveOfTheLowBand)
{
    struct Point
    {
        double inDb, outDb, meterDb;
    };
    for (const auto& p : { Point { -30, -30, 0 }, Point { -18, -18.5, 0.5 }, Point { -15, -17, 2 }, Point { 0, -12, 12 } })
    {
        OzzamarRig rig;
        rig.prepare (48000.0);
        const auto out = rig.run (measure::dc (measure::fromDb (p.inDb), 48000));
        EXPECT_NEAR (measure::toDb (std::abs (out.back())), p.outDb, 0.01) << "input " << p.inDb << " dBFS";
        EXPECT_NEAR (rig.meter (0), p.meterDb, 0.01) << "input " << p.inDb << " dBFS";
        for (int m = 1; m < 6; ++m)
            EXPECT_NEAR (rig.meter (m), 0.0, 1e-6) << "meter " << m;
    }
}

// Above the knee a 6 dB step at the input is 6 / ratio dB at the output, in each band.
TEST (OzzamarDynamics, StepAboveTheKneeFollowsTheRatio)
{
    struct Case
    {
        const char* ratioId;
        float ratio;
        float x1, x2, x3; // crossovers far from the tone, so no other band carries it
        double toneHz;
    };
    for (const auto& c : { Case { "r1", 3.0f, 200, 2000, 8000, 30.0 }, Case { "r2", 2.0f, 40, 5000, 16000, 450.0 },
                           Case { "r3", 6.0f, 150, 300, 16000, 2200.0 }, Case { "r4", 4.0f, 40, 80, 150, 2000.0 } })
    {
        OzzamarRig rig;
        rig.neutral();
        rig.set ({ { "x1", c.x1 }, { "x2", c.x2 }, { "x3", c.x3 }, { c.ratioId, c.ratio } });
        rig.prepare (48000.0);

        const double fs = 48000.0;
        const int half = 24000;
        auto signal = measure::sine (c.toneHz, fs, 2 * half, measure::fromDb (-9.0));
        for (int i = half; i < 2 * half; ++i)
            signal[(size_t) i] *= 2.0; // +6.02 dB
        const auto out = rig.run (signal);

        const int window = 9600;
        const double before = measure::toneAmplitude (out.data() + half - window, (size_t) window, c.toneHz, fs);
        const double after = measure::toneAmplitude (out.data() + 2 * half - window, (size_t) window, c.toneHz, fs);
        EXPECT_NEAR (measure::toDb (after / before), measure::toDb (2.0) / c.ratio, 0.05) << c.ratioId;
    }
}

// Ratio 1 means no reduction however loud; the output gain and the band gains still apply.
TEST (OzzamarDynamics, RatioOneGivesOnlyMakeUpGain)
{
    OzzamarRig rig;
    rig.neutral();
    rig.set ({ { "g1", 6.0f }, { "t1", -60.0f }, { "out", -3.0f } });
    rig.prepare (48000.0);
    const auto out = rig.run (measure::dc (0.5, 24000));
    EXPECT_NEAR (measure::toDb (out.back() / 0.5), 3.0, 1e-4);
    EXPECT_EQ (rig.meter (0), 0.0f);
}

// The bands are linked: a loud left channel pulls the quiet right one down by as much.
TEST (OzzamarDynamics, ChannelsShareOneGain)
{
    OzzamarRig rig;
    rig.prepare (48000.0);
    auto left = measure::dc (1.0, 48000);
    auto right = measure::dc (measure::fromDb (-30.0), 48000);
    rig.run (left, right);
    EXPECT_NEAR (measure::toDb (left.back()), -12.0, 0.01);
    EXPECT_NEAR (measure::toDb (right.back()), -42.0, 0.01);
}

// Mix 0 gives the unprocessed band sum (the input through the crossover's all-passes) times
// the output gain, however hard the bands and bells work.
TEST (OzzamarDynamics, MixZeroIsTheBandSumTimesOutput)
{
    const auto input = measure::noise (24000, 0.7, 7);

    OzzamarRig reference;
    reference.neutral();
    reference.prepare (48000.0);
    const auto bandSum = reference.run (input);

    OzzamarRig rig;
    rig.set ({ { "t1", -60.0f }, { "t2", -60.0f }, { "t3", -60.0f }, { "t4", -60.0f }, { "r2", 20.0f },
               { "g3", 12.0f }, { "fa_r", -18.0f }, { "fb_r", 18.0f }, { "mix", 0.0f }, { "out", 6.0f } });
    rig.prepare (48000.0);
    const auto out = rig.run (input);

    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max (worst, std::abs (out[i] - bandSum[i] * measure::fromDb (6.0)));
    EXPECT_LT (worst, 1e-9);
    EXPECT_GT (rig.meter (1), 20.0f); // the wet path did compress
}

// A bell acts on the region around its frequency only when that region is loud: from its
// threshold up to the full range 12 dB above it.
TEST (OzzamarBells, DepthFollowsTheDetectedLevel)
{
    struct Case
    {
        const char* bell; // "fa" or "fb"
        float hz, range;
        double levelDb;   // tone level at the bell's frequency
        double expectDb;  // gain at that frequency
    };
    const Case cases[] = {
        { "fa", 3960.0f, -4.0f, -6.0, -4.0 },  // loud: the whole range
        { "fa", 3960.0f, 6.0f, -6.0, 6.0 },    // a positive range boosts
        { "fa", 1000.0f, -4.0f, -24.0, -2.0 }, // 6 dB above threshold: half the range
        { "fa", 3960.0f, -4.0f, -40.0, 0.0 },  // below threshold: untouched
        { "fb", 9630.0f, -6.0f, -6.0, -6.0 },
        { "fb", 9630.0f, -6.0f, -40.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const juce::String bell (c.bell);
        OzzamarRig rig;
        rig.neutral();
        // A detector that catches every crest, so its level is the tone's peak.
        rig.set ({ { "att", 0.1f }, { "rel", 2000.0f } });
        rig.set ((bell + "_f").toRawUTF8(), c.hz);
        rig.set ((bell + "_t").toRawUTF8(), -30.0f);
        rig.set ((bell + "_r").toRawUTF8(), c.range);
        rig.prepare (48000.0);

        const double fs = 48000.0;
        const double amplitude = measure::fromDb (c.levelDb);
        const auto out = rig.run (measure::sine (c.hz, fs, 24000, amplitude));
        const double gainDb = measure::toDb (measure::toneAmplitude (out, c.hz, fs, 14400) / amplitude);
        EXPECT_NEAR (gainDb, c.expectDb, 0.03) << c.bell << " range " << c.range << " at " << c.levelDb << " dBFS";
        EXPECT_NEAR (rig.meter (bell == "fa" ? 4 : 5), std::abs (c.expectDb), 0.03);

        // The curve screen shows the same depth at the bell's frequency.
        EXPECT_NEAR (rig.oz.responseDb (c.hz), c.expectDb, 0.03);
    }
}

// A sample so large that the filters overflow (the frame keeps such input away from the
// hook, so it is fed directly) must not leave their states NaN for good: the next blocks
// sound as from a fresh start.
TEST (OzzamarRobustness, RecoversFromOverflow)
{
    const auto input = measure::noise (4096, 0.5, 3);
    for (double huge : { 1.7e308, -1.7e308 })
    {
        OzzamarRig poisoned;
        poisoned.prepare (48000.0);
        auto left = measure::noise (512, 0.5, 9), right = left;
        left[100] = huge;
        double* chans[2] = { left.data(), right.data() };
        poisoned.oz.process (chans, 2, 512);
        for (int m = 0; m < 6; ++m)
            EXPECT_TRUE (std::isfinite (poisoned.meter (m))) << "meter " << m;
        EXPECT_TRUE (std::isfinite (poisoned.oz.responseDb (3960.0)));
        const auto recovered = poisoned.run (input);

        OzzamarRig fresh;
        fresh.prepare (48000.0);
        const auto expected = fresh.run (input);

        ASSERT_TRUE (measure::allFinite (recovered)) << huge;
        double worst = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, std::abs (recovered[i] - expected[i]));
        EXPECT_LT (worst, 1e-12) << huge;
        EXPECT_GT (measure::rms (recovered), 0.05);
        EXPECT_TRUE (std::isfinite (poisoned.oz.responseDb (3960.0)));
    }
}

// A call with no samples publishes six zeros, whatever the previous call measured.
TEST (OzzamarRobustness, EmptyCallClearsTheMeters)
{
    OzzamarRig rig;
    rig.prepare (48000.0);
    rig.run (measure::sine (4000.0, 48000.0, 4800, 0.9));
    ASSERT_GT (rig.meter (3), 1.0f); // 4 kHz lies in the top band
    ASSERT_GT (rig.meter (4), 1.0f); // and at bell A

    double* chans[2] = { nullptr, nullptr };
    std::vector<double> l (32), r (32);
    chans[0] = l.data();
    chans[1] = r.data();
    rig.oz.process (chans, 2, 0);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ (rig.meter (m), 0.0f) << m;
}

// The audio path is built for the x86-64 baseline and for AVX2 with FMA; both must sound
// the same (to rounding) with every band and bell at work.
TEST (OzzamarRobustness, BaselineAndFusedBuildsAgree)
{
    const auto input = measure::noise (24000, 0.8, 21);
    std::vector<double> outputs[2];
    for (int fused : { 0, 1 })
    {
        OzzamarRig rig;
        rig.oz.allowFusedMultiplyAdd (fused == 1);
        rig.set ({ { "t1", -40.0f }, { "t2", -30.0f }, { "t3", -35.0f }, { "t4", -45.0f }, { "r4", 8.0f },
                   { "knee", 12.0f }, { "fa_t", -45.0f }, { "fb_r", 6.0f }, { "mix", 70.0f } });
        rig.prepare (44100.0);
        outputs[fused] = rig.run (input, 333);
    }
    double worst = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
        worst = std::max (worst, std::abs (outputs[0][i] - outputs[1][i]));
    EXPECT_LT (worst, 1e-9);
    EXPECT_GT (measure::rms (outputs[0]), 0.01);
}

// The gain computers' pair maths against its plain twin (the form other processors build) and
// against the standard library: the twin must give the register form's numbers to the bit.
TEST (OzzamarPairMath, PlainTwinGivesTheRegisterFormsNumbers)
{
    using namespace mavelo::pairmath;
    std::vector<double> levels;
    for (double x = 1.0e-12; x < 1.0e3; x *= 1.0137)
        levels.push_back (x);
    for (double x : levels)
    {
        double lanes[2];
        store (lanes, ln (set1 (x)));
        ASSERT_EQ (lanes[0], detail::ln (x)) << x;
        EXPECT_NEAR (lanes[0], std::log (x), 3.0e-11 * std::max (1.0, std::abs (std::log (x)))) << x;
    }
    for (double y = -720.0; y < 720.0; y += 0.731)
    {
        double lanes[2];
        store (lanes, exp (set1 (y)));
        ASSERT_EQ (lanes[0], detail::exp (y)) << y;
        if (std::abs (y) < 700.0)
        {
            EXPECT_NEAR (lanes[0] / std::exp (y), 1.0, 3.0e-11) << y;
        }
    }
    EXPECT_EQ (peakWith (0.25, -0.5), 0.5);
    EXPECT_EQ (peakWith (0.75, -0.5), 0.75);
}
