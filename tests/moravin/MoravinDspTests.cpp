// Moravin's opto cell, tube stage and mix, measured with audio through processBlock and the
// published gain-reduction meter.
#include "AudioMeasure.h"
#include "Moravin.h"
#include "ProcessInBlocks.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using namespace mavelo::measure;

struct MoravinRig
{
    explicit MoravinRig (double fs = 48000.0, int blockSize = 512) : block (blockSize)
    {
        plugin.prepareToPlay (fs, blockSize);
    }

    void set (const char* id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Processes left/right in place in host blocks of `block` samples; onBlock sees the meter
    // after each block.
    template <typename OnBlock>
    void run (std::vector<double>& left, std::vector<double>& right, OnBlock&& onBlock)
    {
        mavelo::test::processInBlocks (plugin, left, right, block, [&] (size_t done) { onBlock (done, meter()); });
    }

    void run (std::vector<double>& left, std::vector<double>& right)
    {
        run (left, right, [] (size_t, float) {});
    }

    // Steady stereo input of the same signal; returns the processed left channel.
    std::vector<double> runBoth (std::vector<double> signal)
    {
        auto right = signal;
        run (signal, right);
        return signal;
    }

    float meter() const { return plugin.displayValues[0].load(); }

    mavelo::Moravin plugin;
    int block;
};

// Envelope of the cell in COMPRESS mode from the meter: r = 20 log10(env^2 + 1).
double compressEnvelopeFromReduction (double reductionDb)
{
    return std::sqrt (std::pow (10.0, reductionDb / 20.0) - 1.0);
}
} // namespace

TEST (MoravinDsp, SilenceGivesSilenceAndNoReduction)
{
    MoravinRig rig;
    rig.set ("drive", 100.0f);
    rig.set ("pr", 100.0f);
    auto left = dc (0.0, 48000);
    auto right = left;
    rig.run (left, right);
    EXPECT_EQ (peak (left), 0.0);
    EXPECT_EQ (peak (right), 0.0);
    EXPECT_EQ (rig.meter(), 0.0f);
}

TEST (MoravinDsp, MixZeroIsTheInputTimesTheMakeUpWhileTheMeterShowsTheCell)
{
    MoravinRig rig;
    rig.set ("mix", 0.0f);
    rig.set ("gain", 6.0f);
    rig.set ("pr", 80.0f);
    rig.set ("drive", 100.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    const auto gain = std::pow (10.0, (double) rig.plugin.rawValues[1]->load() / 20.0); // 6 dB as the skewed range stores it
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        std::vector<float> expected[2];
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                const float x = (float) (0.7 * std::sin (0.03 * (block * 512 + i) + c));
                buffer.setSample (c, i, x);
                expected[c].push_back ((float) ((double) x * gain));
            }
        rig.plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected[c][(size_t) i]) << "block " << block << " sample " << i;
    }
    EXPECT_GT (rig.meter(), 3.0f);
}

// Steady DC: the emphasis shelf is unity at DC, so the cell settles on the fixed point of
// env = 0.9 * 10^(0.45 pr / 20) * x / (env^k + 1), whatever the Emphasis.
TEST (MoravinDsp, StaticReductionOfSteadyDc)
{
    struct Case { float mode; float pr; double dc; double reductionDb; };
    for (const auto& c : { Case { 0.0f, 40.0f, 0.1, 2.29 }, Case { 1.0f, 40.0f, 1.0, 15.53 } })
        for (float emphasis : { 0.0f, 100.0f })
        {
            MoravinRig rig;
            rig.set ("mode", c.mode);
            rig.set ("pr", c.pr);
            rig.set ("emph", emphasis);
            rig.runBoth (dc (c.dc, 3 * 48000));
            EXPECT_NEAR (rig.meter(), c.reductionDb, 0.02) << "mode " << c.mode << " emphasis " << emphasis;
        }
}

TEST (MoravinDsp, LimitIsGentleBelowAndSteepAboveCompress)
{
    // At a detector level near the knee LIMIT reduces less than COMPRESS; well above it, more.
    auto reduction = [] (float mode, double level) {
        MoravinRig rig;
        rig.set ("mode", mode);
        rig.set ("pr", 0.0f);      // detector gain 0.9
        rig.set ("emph", 0.0f);
        rig.runBoth (dc (level, 2 * 48000));
        return rig.meter();
    };
    EXPECT_LT (reduction (1.0f, 0.5), reduction (0.0f, 0.5));
    EXPECT_GT (reduction (1.0f, 4.0), reduction (0.0f, 4.0));
}

// After a long loud passage the release time constant is 0.06 s at Memory 0 and 2.5 s at
// Memory 100; a short burst at Memory 100 releases in between.
TEST (MoravinDsp, ReleaseTimeFollowsTheMemory)
{
    // The memory state rises with a 1.2 s time constant: after 1.2 s at an envelope near 1 it
    // holds about 0.63, for a release of about 0.06 + 2.44 x 0.63 s.
    struct Case { float memory; double loudSeconds; double level; double minTau; double maxTau; };
    for (const auto& c : { Case { 0.0f, 6.0, 0.5, 0.0594, 0.0606 }, Case { 100.0f, 6.0, 0.5, 2.475, 2.525 },
                           Case { 100.0f, 0.05, 0.5, 0.2, 2.0 }, Case { 100.0f, 1.2, 0.0125, 1.4, 1.9 } })
    {
        MoravinRig rig (48000.0, 32);
        rig.set ("pr", 100.0f); // detector gain 0.9 x 10^2.25: a level of 0.0125 settles near an envelope of 1
        rig.set ("emph", 0.0f); // a flat side chain: no shelf ringing when the input stops
        rig.set ("mem", c.memory);

        const int loud = (int) (c.loudSeconds * 48000.0);
        auto left = dc (c.level, loud + 48000);
        std::fill (left.begin() + loud, left.end(), 0.0);
        auto right = left;

        // The reduction at the start of each 32-sample block is the block's largest.
        const size_t t1 = (size_t) loud + 2400, t2 = (size_t) loud + 4800; // 50 ms and 100 ms into the release
        double env1 = 0.0, env2 = 0.0;
        rig.run (left, right, [&] (size_t end, float meter) {
            if (end - 32 == t1) env1 = compressEnvelopeFromReduction (meter);
            if (end - 32 == t2) env2 = compressEnvelopeFromReduction (meter);
        });
        ASSERT_GT (env2, 0.0);
        const double tau = (double) (t2 - t1) / 48000.0 / std::log (env1 / env2);
        EXPECT_GT (tau, c.minTau) << "memory " << c.memory << " loud " << c.loudSeconds;
        EXPECT_LT (tau, c.maxTau) << "memory " << c.memory << " loud " << c.loudSeconds;
    }
}

// The memory state falls with a 6 s time constant. It is filled by a long loud passage, then
// left to fall through silence at Memory 0 (where the envelope is gone within a second); a faint
// probe afterwards, at Memory 100, releases with 0.06 + 2.44 x memory seconds.
TEST (MoravinDsp, MemoryFallsWithSixSeconds)
{
    auto memoryAfter = [] (double silentSeconds) {
        MoravinRig rig (48000.0, 32);
        rig.set ("pr", 100.0f);
        rig.set ("emph", 0.0f);
        rig.set ("mem", 100.0f);
        auto left = dc (0.0125, 6 * 48000); // an envelope near 1 fills the memory
        auto right = left;
        rig.run (left, right);
        rig.set ("mem", 0.0f);
        left = dc (0.0, (int) (silentSeconds * 48000.0));
        right = left;
        rig.run (left, right);

        rig.set ("mem", 100.0f);
        left = dc (3.0e-4, 960 + 9600); // 20 ms of a faint probe (envelope about 0.04), then silence
        std::fill (left.begin() + 960, left.end(), 0.0);
        right = left;
        const size_t t1 = 960 + 2400, t2 = 960 + 7200; // 50 ms and 150 ms into the release
        double env1 = 0.0, env2 = 0.0;
        rig.run (left, right, [&] (size_t end, float meter) {
            if (end - 32 == t1) env1 = compressEnvelopeFromReduction (meter);
            if (end - 32 == t2) env2 = compressEnvelopeFromReduction (meter);
        });
        const double tau = (double) (t2 - t1) / 48000.0 / std::log (env1 / env2);
        return (tau - 0.06) / 2.44;
    };
    const double m1 = memoryAfter (1.0), m2 = memoryAfter (7.0);
    EXPECT_GT (m1, 0.75);
    EXPECT_NEAR (6.0 / std::log (m1 / m2), 6.0, 0.3) << "memory " << m1 << " after 1 s, " << m2 << " after 7 s";
}

// A step that the cell hardly reduces, so its detector level stays put: the envelope rises
// towards it with 10 ms in COMPRESS and 4 ms in LIMIT.
TEST (MoravinDsp, AttackTimeFollowsTheMode)
{
    struct Case { float mode; double level; int exponent; double tau; };
    for (const auto& c : { Case { 0.0f, 0.1, 2, 0.01 }, Case { 1.0f, 0.5, 9, 0.004 } })
    {
        MoravinRig rig (48000.0, 32);
        rig.set ("mode", c.mode);
        rig.set ("pr", 0.0f);
        rig.set ("emph", 0.0f);
        std::vector<double> envelopeAt; // at the first sample of each 32-sample block
        auto left = dc (c.level, 9600);
        auto right = left;
        rig.run (left, right, [&] (size_t, float meter) {
            envelopeAt.push_back (std::pow (std::pow (10.0, meter / 20.0) - 1.0, 1.0 / c.exponent));
        });
        const double target = envelopeAt.back();
        const size_t b1 = 2, b2 = (size_t) (c.tau * 48000.0 / 32.0) + 2; // one time constant apart
        const double tau = (double) (b2 - b1) * 32.0 / 48000.0
                           / std::log ((target - envelopeAt[b1]) / (target - envelopeAt[b2]));
        EXPECT_NEAR (tau, c.tau, 0.03 * c.tau) << "mode " << c.mode;
    }
}

TEST (MoravinDsp, EmphasisReducesBrightMaterialMore)
{
    auto reduction = [] (float emphasis, double freq) {
        MoravinRig rig;
        rig.set ("pr", 60.0f);
        rig.set ("emph", emphasis);
        float largest = 0.0f;
        auto left = sine (freq, 48000.0, 48000, 0.3);
        auto right = left;
        rig.run (left, right, [&] (size_t end, float meter) {
            if (end > 24000) largest = std::max (largest, meter);
        });
        return (double) largest;
    };
    EXPECT_GT (reduction (100.0f, 10000.0), reduction (100.0f, 200.0) + 4.0);
    EXPECT_NEAR (reduction (0.0f, 10000.0), reduction (0.0f, 200.0), 0.5);
}

TEST (MoravinDsp, QuietSinePassesNearlyUnchangedWithoutDriveOrReduction)
{
    MoravinRig rig;
    rig.set ("drive", 0.0f);
    rig.set ("pr", 0.0f);
    const auto in = sine (1000.0, 48000.0, 48000, 0.01);
    const auto out = rig.runBoth (in);
    const double gain = toDb (toneAmplitude (out, 1000.0, 48000.0, 24000) / toneAmplitude (in, 1000.0, 48000.0, 24000));
    EXPECT_NEAR (gain, 0.0, 0.02);
}

TEST (MoravinDsp, DriveAddsEvenHarmonicsThroughTheBiasedTube)
{
    auto secondHarmonicDb = [] (float drive) {
        MoravinRig rig;
        rig.set ("pr", 0.0f);
        rig.set ("drive", drive);
        const auto out = rig.runBoth (sine (500.0, 48000.0, 48000, 0.5));
        return toDb (toneAmplitude (out, 1000.0, 48000.0, 24000) / toneAmplitude (out, 500.0, 48000.0, 24000));
    };
    EXPECT_LT (secondHarmonicDb (0.0f), -80.0);
    EXPECT_GT (secondHarmonicDb (100.0f), -50.0);
}

// The tube's second harmonic is that of its curve N (tanh (D x + C) - tanh C) / D with
// C = 0.15 drive / 100 and D = 10^(0.18 drive / 20). A quiet 250 Hz tone keeps the cell near
// unity, and its symmetric envelope ripple adds only odd harmonics.
TEST (MoravinDsp, TubeSecondHarmonicFollowsTheDriveCurve)
{
    constexpr double amplitude = 0.03;
    for (float drive : { 25.0f, 50.0f, 100.0f })
    {
        const double C = 0.15 * drive / 100.0, D = std::pow (10.0, 0.18 * drive / 20.0);
        const double N = 1.0 / (1.0 - std::tanh (C) * std::tanh (C));
        std::complex<double> h1, h2;
        constexpr int points = 4096;
        for (int k = 0; k < points; ++k)
        {
            const double theta = 2.0 * pi * k / points;
            const double y = N * (std::tanh (D * amplitude * std::sin (theta) + C) - std::tanh (C)) / D;
            h1 += y * std::polar (1.0, -theta);
            h2 += y * std::polar (1.0, -2.0 * theta);
        }
        const double expectedDb = toDb (std::abs (h2) / std::abs (h1));

        MoravinRig rig;
        rig.set ("pr", 0.0f);
        rig.set ("drive", drive);
        const auto out = rig.runBoth (sine (250.0, 48000.0, 48000, amplitude));
        const double measuredDb = toDb (toneAmplitude (out, 500.0, 48000.0, 24000) / toneAmplitude (out, 250.0, 48000.0, 24000));
        EXPECT_NEAR (measuredDb, expectedDb, 0.05) << "drive " << drive;
    }
}

TEST (MoravinDsp, MakeUpGainScalesTheOutput)
{
    auto level = [] (float gainDb) {
        MoravinRig rig;
        rig.set ("pr", 0.0f);
        rig.set ("drive", 0.0f);
        rig.set ("gain", gainDb);
        return rmsDb (rig.runBoth (sine (1000.0, 48000.0, 24000, 0.01)));
    };
    EXPECT_NEAR (level (12.0f) - level (0.0f), 12.0, 0.01);
    EXPECT_NEAR (level (-12.0f) - level (0.0f), -12.0, 0.01);
}

TEST (MoravinDsp, MonoProcessingRunsTheFirstChannelOnly)
{
    // One channel through the hook directly: the second channel's buffer is left untouched.
    mavelo::Moravin plugin;
    plugin.prepareToPlay (48000.0, 256);
    const auto input = sine (1000.0, 48000.0, 256, 0.8);
    std::vector<double> left, right (256, 0.25);
    double* channels[2] = { nullptr, right.data() };
    for (int i = 0; i < 20; ++i)
    {
        left = input;
        channels[0] = left.data();
        plugin.process (channels, 1, 256);
    }
    EXPECT_GT (plugin.displayValues[0].load(), 1.0f);
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (double v) { return v == 0.25; }));
    EXPECT_TRUE (allFinite (left));
}

TEST (MoravinDsp, RecoversAfterNonFiniteInput)
{
    MoravinRig rig;
    auto reference = rig.runBoth (sine (1000.0, 48000.0, 4800, 0.5));

    // A block of NaN and infinity from the host, then normal audio again.
    MoravinRig hit;
    auto bad = sine (1000.0, 48000.0, 512, 0.5);
    bad[10] = std::numeric_limits<double>::quiet_NaN();
    bad[20] = std::numeric_limits<double>::infinity();
    bad[30] = -std::numeric_limits<double>::infinity();
    bad[40] = 1e308; // finite, but the side chain overflows
    auto badRight = bad;
    hit.run (bad, badRight);
    EXPECT_TRUE (allFinite (bad));
    const auto after = hit.runBoth (sine (1000.0, 48000.0, 4800, 0.5));
    EXPECT_TRUE (allFinite (after));
    EXPECT_NEAR (rms (after.data() + 2400, 2400), rms (reference.data() + 2400, 2400), 0.05 * rms (reference));
}
