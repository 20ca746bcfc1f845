// The four-band dynamics judged by measured audio: the crossover's flat sum, the static
// transfer drawn with DC, the linked channels, each band's own detector times, and what the
// processor publishes to the curve screen.
#include <gtest/gtest.h>

#include "AudioMeasure.h"
#include "CrossoverChecks.h"
#include "VeltrinRig.h"

#include <cmath>
#include <string>

using mavelo::test::CrossoverCase;
using mavelo::test::VeltrinRig;
namespace measure = mavelo::measure;

namespace
{
class VeltrinFlatSum : public ::testing::TestWithParam<CrossoverCase>
{
};
} // namespace

// No range and no gain: the four bands sum to an all-pass, wherever the crossovers sit.
TEST_P (VeltrinFlatSum, BandsSumToFlatMagnitude)
{
    VeltrinRig rig;
    rig.neutral();
    mavelo::test::expectFlatCrossoverSum (rig, GetParam());
}

INSTANTIATE_TEST_SUITE_P (
    Crossovers, VeltrinFlatSum,
    ::testing::Values (CrossoverCase { 48000.0, 396, 639, 963, 396, 639, 963 },
                       CrossoverCase { 44100.0, 120, 396, 2400, 120, 396, 2400 },
                       CrossoverCase { 96000.0, 40, 80, 150, 40, 80, 150 },
                       // x2 below x1: the middle split moves up to 1.26 x1
                       CrossoverCase { 48000.0, 1000, 500, 3000, 1000, 1260, 3000 },
                       // the top split is held at 0.45 fs
                       CrossoverCase { 32000.0, 2000, 5000, 16000, 2000, 5000, 14400 }),
    [] (const ::testing::TestParamInfo<CrossoverCase>& info) {
        const auto& c = info.param;
        return "At" + std::to_string ((int) c.sampleRate) + "_" + std::to_string ((int) c.x1) + "_"
               + std::to_string ((int) c.x2) + "_" + std::to_string ((int) c.x3);
    });

//==============================================================================
// DC passes band 1 alone, so its detector settles on the DC level and the output shows band
// 1's static transfer. One second of DC, the level read at the end.
TEST (VeltrinTransfer, StaticCurveWithDc)
{
    struct Case
    {
        const char* what;
        float threshold, knee, range;
        double inDb, changeDb;
    };
    const Case cases[] = {
        // The defaults: threshold -24, knee 8, range -6.
        { "defaults", -24, 8, -6, -28.0, 0.0 },
        { "defaults", -24, 8, -6, -26.0, -0.92 },
        { "defaults", -24, 8, -6, -24.0, -1.70 },
        { "defaults", -24, 8, -6, -16.0, -3.79 },
        { "defaults", -24, 8, -6, -4.0, -5.19 },
        { "defaults", -24, 8, -6, -40.0, 0.0 },
        // A positive range mirrors the curve.
        { "range +6", -24, 8, 6, -28.0, 0.0 },
        { "range +6", -24, 8, 6, -26.0, 0.92 },
        { "range +6", -24, 8, 6, -24.0, 1.70 },
        { "range +6", -24, 8, 6, -16.0, 3.79 },
        { "range +6", -24, 8, 6, -4.0, 5.19 },
        // Without a knee the change starts at the threshold itself.
        { "knee 0", -24, 0, -6, -25.0, 0.0 },
        { "knee 0", -24, 0, -6, -24.0, 0.0 },
        { "knee 0", -24, 0, -6, -23.0, -1.327 },
        { "knee 0", -24, 0, -6, -20.0, -3.793 },
        // A wide lift from a low threshold comes close to the whole range.
        { "lift", -60, 8, 24, -6.0, 23.809 },
    };
    for (const auto& c : cases)
    {
        VeltrinRig rig;
        rig.set ({ { "t1", c.threshold }, { "knee", c.knee }, { "rg1", c.range } });
        rig.prepare (48000.0);
        const double in = measure::fromDb (c.inDb);
        auto left = measure::dc (in, 48000), right = left;
        rig.run (left, right);
        SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (c.inDb) + " dBFS");
        for (const auto* out : { &left, &right })
            EXPECT_NEAR (measure::toDb (out->back()), c.inDb + c.changeDb, 0.02);
        // The low band's value is the negated change; the other bands heard nothing.
        EXPECT_NEAR (rig.meter (0), -c.changeDb, 0.02);
        for (int m = 1; m < 4; ++m)
            EXPECT_EQ (rig.meter (m), 0.0f) << "band " << m + 1;
    }
}

// A band's static gain adds to its change, and the output gain scales the sum.
TEST (VeltrinTransfer, StaticGainAndOutputAddToTheChange)
{
    VeltrinRig rig;
    rig.set ({ { "g1", 4.5f }, { "out", -3.0f } });
    rig.prepare (48000.0);
    const auto out = rig.run (measure::dc (measure::fromDb (-16.0), 48000));
    EXPECT_NEAR (measure::toDb (out.back()), -16.0 - 3.79 + 4.5 - 3.0, 0.02);
    // The gain does not move the detector: the published change is the same as without it.
    EXPECT_NEAR (rig.meter (0), 3.79, 0.02);
}

//==============================================================================
// One detector per band hears the louder channel, so the quiet channel gets the same gain,
// whichever side is loud.
TEST (VeltrinLinking, QuietChannelFollowsTheLoudOne)
{
    for (int loudSide : { 0, 1 })
    {
        VeltrinRig rig;
        rig.prepare (48000.0);
        auto loud = measure::dc (measure::fromDb (-4.0), 48000);
        auto quiet = measure::dc (measure::fromDb (-40.0), 48000);
        auto& left = loudSide == 0 ? loud : quiet;
        auto& right = loudSide == 0 ? quiet : loud;
        rig.run (left, right);
        EXPECT_NEAR (measure::toDb (loud.back()), -4.0 - 5.19, 0.02) << "loud side " << loudSide;
        EXPECT_NEAR (measure::toDb (quiet.back()), -40.0 - 5.19, 0.02) << "loud side " << loudSide;
    }
}

//==============================================================================
namespace
{
// Crossovers far apart and one tone well inside each band, so a tone reaches one detector.
constexpr double timingRate = 48000.0;
constexpr int timingBlock = 32;
constexpr double bandTone[4] = { 50.0, 420.0, 2700.0, 15000.0 };
constexpr float timingKnee = 24.0f, timingThreshold = -30.0f, timingRange = -24.0f;

void timingSettings (VeltrinRig& rig, const std::array<float, 4>& attacks, const std::array<float, 4>& releases)
{
    rig.set ({ { "x1", 150.0f }, { "x2", 1200.0f }, { "x3", 6000.0f }, { "knee", timingKnee } });
    for (int b = 0; b < 4; ++b)
    {
        const juce::String n (b + 1);
        rig.set ("t" + n, timingThreshold);
        rig.set ("rg" + n, timingRange);
        rig.set ("a" + n, attacks[(size_t) b]);
        rig.set ("r" + n, releases[(size_t) b]);
    }
    rig.prepare (timingRate, timingBlock);
}

// The detector's level above the change's start, recovered from a published value: the
// change is range x (1 - exp(-d / (knee + 4))).
double distanceAboveStart (float published)
{
    return -(timingKnee + 4.0) * std::log (1.0 - (-published) / timingRange);
}

// A tone in band b for onSeconds, then silence; band b's published value after every block.
std::vector<float> bandTrajectory (VeltrinRig& rig, int band, double onSeconds, double offSeconds, double amplitude = 0.5)
{
    auto signal = measure::sine (bandTone[band], timingRate, (int) (onSeconds * timingRate), amplitude);
    signal.resize ((size_t) ((onSeconds + offSeconds) * timingRate), 0.0);
    std::vector<float> values;
    for (const auto& m : rig.runMetered (signal, timingBlock))
        values.push_back (m[(size_t) band]);
    return values;
}

// Distinct times in every band, in no monotonic order, attack never equal to release.
const std::array<float, 4> mixedAttacks { 30.0f, 2.0f, 60.0f, 10.0f };
const std::array<float, 4> mixedReleases { 400.0f, 100.0f, 800.0f, 200.0f };
} // namespace

// Once the tone stops the band's detector decays by its own release alone: its level falls
// by 8.69 dB per release time.
TEST (VeltrinTiming, EachBandReleasesWithItsOwnTime)
{
    VeltrinRig rig;
    timingSettings (rig, mixedAttacks, mixedReleases);
    for (int b = 0; b < 4; ++b)
    {
        const double onSeconds = 0.4;
        const auto values = bandTrajectory (rig, b, onSeconds, 3.0);
        // From 30 ms after the tone, when the band's filters have rung out.
        const size_t first = (size_t) ((onSeconds + 0.03) * timingRate / timingBlock);
        size_t from = 0, to = 0;
        for (size_t k = first; k < values.size(); ++k)
        {
            const double d = distanceAboveStart (values[k]);
            if (from == 0 && d < 24.0)
                from = k;
            if (d < 6.0)
            {
                to = k;
                break;
            }
        }
        ASSERT_GT (from, 0u) << "band " << b + 1;
        ASSERT_GT (to, from + 10) << "band " << b + 1;
        // In a block of a decaying level the largest change is its first sample's.
        const double seconds = (double) (to - from) * timingBlock / timingRate;
        const double slope = (distanceAboveStart (values[to]) - distanceAboveStart (values[from])) / seconds;
        const double releaseMs = -1000.0 * 20.0 / std::log (10.0) / slope;
        EXPECT_NEAR (releaseMs, mixedReleases[(size_t) b], 0.01 * mixedReleases[(size_t) b]) << "band " << b + 1;

        // Back to silence for the next band.
        rig.prepare (timingRate, timingBlock);
    }
}

// A step of DC in band 1: the detector rises as 1 - exp(-t / attack), so it reaches half the
// DC level after attack x ln 2 (plus the crossover's few milliseconds of delay).
TEST (VeltrinTiming, AttackTimeOfTheLowBand)
{
    for (float attack : { 50.0f, 200.0f })
    {
        VeltrinRig rig;
        auto attacks = mixedAttacks;
        attacks[0] = attack;
        timingSettings (rig, attacks, mixedReleases);
        const double dc = 0.5;
        const auto meters = rig.runMetered (measure::dc (dc, (int) timingRate), timingBlock);
        const double halfAboveStart = measure::toDb (dc / 2.0) - (timingThreshold - 0.5 * timingKnee);
        double halfTime = -1.0;
        for (size_t k = 0; k < meters.size(); ++k)
            if (distanceAboveStart (meters[k][0]) >= halfAboveStart)
            {
                halfTime = (double) (k + 1) * timingBlock / timingRate; // rising: the block's last sample
                break;
            }
        const double expected = 0.001 * attack * std::log (2.0);
        EXPECT_NEAR (halfTime, expected + 0.003, 0.03 * expected + 0.002) << "attack " << attack << " ms";
    }
}

// Band by band, the trajectory of a tone's change under the mixed times must be the one a
// processor gives when every band has that band's times: a band that took another band's
// attack or release, or one shared pair of times, fails here.
TEST (VeltrinTiming, NoBandBorrowsAnotherBandsTimes)
{
    for (int b = 0; b < 4; ++b)
    {
        VeltrinRig mixed;
        timingSettings (mixed, mixedAttacks, mixedReleases);
        const auto got = bandTrajectory (mixed, b, 0.3, 0.8);

        VeltrinRig uniform;
        timingSettings (uniform, { mixedAttacks[(size_t) b], mixedAttacks[(size_t) b], mixedAttacks[(size_t) b], mixedAttacks[(size_t) b] },
                        { mixedReleases[(size_t) b], mixedReleases[(size_t) b], mixedReleases[(size_t) b], mixedReleases[(size_t) b] });
        const auto expected = bandTrajectory (uniform, b, 0.3, 0.8);

        // The fixture tells the bands' times apart: the neighbour's times move the trajectory.
        const int other = (b + 1) % 4;
        VeltrinRig borrowed;
        timingSettings (borrowed, { mixedAttacks[(size_t) other], mixedAttacks[(size_t) other], mixedAttacks[(size_t) other], mixedAttacks[(size_t) other] },
                        { mixedReleases[(size_t) other], mixedReleases[(size_t) other], mixedReleases[(size_t) other], mixedReleases[(size_t) other] });
        const auto wrong = bandTrajectory (borrowed, b, 0.3, 0.8);

        ASSERT_EQ (got.size(), expected.size());
        double worst = 0.0, apart = 0.0;
        for (size_t k = 0; k < got.size(); ++k)
        {
            worst = std::max (worst, (double) std::abs (got[k] - expected[k]));
            apart = std::max (apart, (double) std::abs (wrong[k] - expected[k]));
        }
        EXPECT_LT (worst, 1e-4) << "band " << b + 1;
        EXPECT_GT (apart, 1.0) << "band " << b + 1;
        EXPECT_GT (*std::max_element (got.begin(), got.end()), 10.0f) << "band " << b + 1 << " worked";
    }
}

//==============================================================================
// Direct calls of the hooks.

TEST (VeltrinDirect, SilencePublishesZero)
{
    VeltrinRig rig;
    rig.set ({ { "t1", -60.0f }, { "t2", -60.0f }, { "rg3", 24.0f }, { "knee", 0.0f }, { "g4", 6.0f } });
    rig.prepare (48000.0);
    const auto out = rig.run (std::vector<double> (4096, 0.0));
    EXPECT_EQ (measure::peak (out), 0.0);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (rig.meter (m), 0.0f) << m;
    EXPECT_FLOAT_EQ ((float) rig.v.responseDb (20000.0), 6.0f) << "the static gain alone";
}

// A call of 0 samples publishes 0 for all four, whatever the last block measured, and moves
// no state: the audio continues as if it had not happened.
TEST (VeltrinDirect, EmptyCallPublishesZeroAndChangesNothing)
{
    const auto input = measure::noise (8192, 0.8, 4);
    const auto firstHalf = std::vector<double> (input.begin(), input.begin() + 4096);
    const auto secondHalf = std::vector<double> (input.begin() + 4096, input.end());

    const auto lowThresholds = { std::pair { "t1", -50.0f }, std::pair { "t2", -50.0f }, std::pair { "t3", -50.0f },
                                 std::pair { "t4", -50.0f } };
    VeltrinRig reference;
    reference.set (lowThresholds);
    reference.prepare (48000.0);
    reference.run (firstHalf);
    const auto expected = reference.run (secondHalf);

    VeltrinRig rig;
    rig.set (lowThresholds);
    rig.prepare (48000.0);
    rig.run (firstHalf);
    for (int m = 0; m < 4; ++m)
        ASSERT_GT (rig.meter (m), 0.5f) << m;

    std::vector<double> l (32), r (32);
    double* chans[2] = { l.data(), r.data() };
    rig.v.process (chans, 2, 0);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (rig.meter (m), 0.0f) << m;

    const auto got = rig.run (secondHalf);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ (got[i], expected[i]) << i;
}

// The curve steps at the raw crossovers: a frequency on one belongs to the band above, and
// each band shows its gain less its published value.
TEST (VeltrinDirect, ResponseSteps)
{
    VeltrinRig rig;
    rig.set ({ { "g1", -3.0f }, { "g2", 2.0f }, { "g3", 5.0f }, { "g4", -7.0f } });
    rig.set ({ { "x1", 1000.0f }, { "x2", 500.0f }, { "x3", 3000.0f } });
    const auto markers = rig.v.curveMarkers();
    ASSERT_EQ (markers.size(), 3u);
    const double x1 = markers[0], x2 = markers[1], x3 = markers[2];

    EXPECT_NEAR (rig.v.responseDb (20.0), -3.0, 1e-6);
    EXPECT_NEAR (rig.v.responseDb (std::nextafter (x1, 0.0)), -3.0, 1e-6);
    // x2 lies below x1, so band 2 has no frequencies and x1 itself goes to band 3.
    EXPECT_NEAR (rig.v.responseDb (x1), 5.0, 1e-6);
    rig.set ("x2", 1500.0f);
    EXPECT_NEAR (rig.v.responseDb (x1), 2.0, 1e-6) << "exactly x1 is band 2";
    EXPECT_NEAR (rig.v.responseDb (1499.0), 2.0, 1e-6);
    EXPECT_NEAR (rig.v.responseDb (std::nextafter (x3, 0.0)), 5.0, 1e-6);
    EXPECT_NEAR (rig.v.responseDb (x3), -7.0, 1e-6);
    EXPECT_NEAR (rig.v.responseDb (20000.0), -7.0, 1e-6);
    (void) x2;

    // A compressing low band shows its cut on the curve.
    rig.prepare (48000.0);
    rig.run (measure::dc (measure::fromDb (-4.0), 48000));
    ASSERT_NEAR (rig.meter (0), 5.19, 0.02);
    EXPECT_EQ (rig.v.responseDb (50.0), (double) (rig.v.rawValues[mavelo::Veltrin::pG1]->load() - rig.meter (0)));
}

// The markers are the crossover parameters as set, even where the audio path has to spread
// or limit them.
TEST (VeltrinDirect, MarkersAreTheRawCrossovers)
{
    VeltrinRig rig;
    EXPECT_TRUE (rig.v.hasResponseCurve());
    auto markers = rig.v.curveMarkers();
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_NEAR (markers[0], 396.0, 1e-3);
    EXPECT_NEAR (markers[1], 639.0, 1e-3);
    EXPECT_NEAR (markers[2], 963.0, 1e-3);

    rig.set ({ { "x1", 1000.0f }, { "x2", 500.0f }, { "x3", 16000.0f } });
    rig.prepare (32000.0);
    rig.run (measure::impulse (64));
    markers = rig.v.curveMarkers();
    ASSERT_EQ (markers.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (markers[(size_t) i], (double) rig.v.rawValues[(size_t) i]->load()) << i;
    EXPECT_NEAR (markers[0], 1000.0, 0.01);
    EXPECT_NEAR (markers[1], 500.0, 0.01);
    EXPECT_NEAR (markers[2], 16000.0, 0.01);
    // While the audio path spaces and limits them.
    EXPECT_NEAR (rig.v.effectiveCrossover (1), 1260.0, 0.01);
    EXPECT_NEAR (rig.v.effectiveCrossover (2), 14400.0, 0.01);
}

//==============================================================================
// prepare starts every filter and detector afresh.
TEST (VeltrinRobustness, PrepareClearsTheStates)
{
    const auto input = measure::noise (4096, 0.5, 8);
    VeltrinRig fresh;
    fresh.prepare (48000.0);
    const auto expected = fresh.run (input);

    VeltrinRig used;
    used.prepare (48000.0);
    used.run (measure::noise (4096, 0.9, 2));
    used.prepare (48000.0);
    const auto got = used.run (input);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ (got[i], expected[i]) << i;
}

// A sample so large that the filters overflow (the frame keeps such input from the hook, so
// it is fed directly) must not leave their states NaN for good.
TEST (VeltrinRobustness, RecoversFromOverflow)
{
    const auto input = measure::noise (4096, 0.5, 3);
    for (double huge : { 1.7e308, -1.7e308 })
    {
        VeltrinRig poisoned;
        poisoned.prepare (48000.0);
        auto left = measure::noise (512, 0.5, 9), right = left;
        left[100] = huge;
        double* chans[2] = { left.data(), right.data() };
        poisoned.v.process (chans, 2, 512);
        for (int m = 0; m < 4; ++m)
            EXPECT_TRUE (std::isfinite (poisoned.meter (m))) << "meter " << m;
        const auto recovered = poisoned.run (input);

        VeltrinRig fresh;
        fresh.prepare (48000.0);
        const auto expected = fresh.run (input);

        ASSERT_TRUE (measure::allFinite (recovered)) << huge;
        double worst = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, std::abs (recovered[i] - expected[i]));
        EXPECT_LT (worst, 1e-12) << huge;
        EXPECT_GT (measure::rms (recovered), 0.05);
    }
}

// The audio path is built for the x86-64 baseline and for AVX2 with FMA; both must sound
// the same (to rounding) with every band at work, downward and upward.
TEST (VeltrinRobustness, BaselineAndFusedBuildsAgree)
{
    const auto input = measure::noise (24000, 0.8, 21);
    std::vector<double> outputs[2];
    float meters[2][4] {};
    for (int fused : { 0, 1 })
    {
        VeltrinRig rig;
        rig.v.allowFusedMultiplyAdd (fused == 1);
        rig.set ({ { "t1", -40.0f }, { "t2", -30.0f }, { "t3", -35.0f }, { "t4", -45.0f }, { "rg2", 9.0f },
                   { "rg4", -18.0f }, { "knee", 12.0f }, { "a3", 0.5f }, { "g1", 2.0f }, { "out", -2.0f } });
        rig.prepare (44100.0);
        outputs[fused] = rig.run (input, 333);
        for (int m = 0; m < 4; ++m)
            meters[fused][m] = rig.meter (m);
    }
    double worst = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
        worst = std::max (worst, std::abs (outputs[0][i] - outputs[1][i]));
    EXPECT_LT (worst, 1e-9);
    EXPECT_GT (measure::rms (outputs[0]), 0.01);
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_NEAR (meters[0][m], meters[1][m], 1e-5) << m;
        EXPECT_NE (meters[0][m], 0.0f) << m;
    }
}
