// Nimbrel's exciter, opto and widener layers, each measured with audio alone (the other
// switches off), and the meters on direct calls.
#include "AudioMeasure.h"
#include "Nimbrel.h"
#include "ProcessInBlocks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mavelo::measure;
using mavelo::Nimbrel;

constexpr double fs = 48000.0;

struct Rig
{
    Rig() { plugin.prepareToPlay (fs, 512); }

    void set (const juce::String& id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void only (int layer)
    {
        for (int i = 1; i <= 6; ++i)
            set ("on" + juce::String (i), i == layer ? 1.0f : 0.0f);
    }

    void allMacros (float v)
    {
        for (auto id : { "warmth", "bright", "compress", "glue", "deess", "zevo", "width", "energy" })
            set (id, v);
    }

    void run (std::vector<double>& left, std::vector<double>& right, int block = 512)
    {
        mavelo::test::processInBlocks (plugin, left, right, block, [] (size_t) {});
    }

    std::vector<double> runBoth (std::vector<double> signal)
    {
        auto right = signal;
        run (signal, right);
        return signal;
    }

    void direct (std::vector<double>& left, std::vector<double>& right, int numChannels)
    {
        double* ch[2] = { left.data(), right.data() };
        plugin.process (ch, numChannels, (int) left.size());
    }

    float slot (int i) const { return plugin.displayValues[i].load(); }

    Nimbrel plugin;
};

// Level in dB of harmonic h of a tone at f, relative to the tone, from `from` on.
double harmonicDbc (const std::vector<double>& x, double f, int h, size_t from)
{
    return toDb (toneAmplitude (x, h * f, fs, from) / toneAmplitude (x, f, fs, from));
}
} // namespace

//==============================================================================
// Layer 4: exciter

TEST (NimbrelExciter, DcPassesAtUnity)
{
    Rig rig;
    rig.only (4);
    const auto out = rig.runBoth (dc (0.4, (int) (2 * fs)));
    EXPECT_NEAR (out.back(), 0.4, 1e-6);
}

// The residue compares the shaper with the band delayed by the shaper's own half sample, so a
// quiet band gains nothing, highs included.
TEST (NimbrelExciter, QuietTonesPassAtTheirLevel)
{
    for (double hz : { 1000.0, 10000.0 })
    {
        Rig rig;
        rig.only (4);
        const double a = fromDb (-40.0);
        const auto out = rig.runBoth (sine (hz, fs, (int) fs, a));
        EXPECT_NEAR (toDb (toneAmplitude (out, hz, fs, 24000) / a), 0.0, 0.02) << hz << " Hz";
    }
}

TEST (NimbrelExciter, TheFixedCharacterGivesEvenHarmonics)
{
    Rig rig;
    rig.only (4);
    const auto out = rig.runBoth (sine (2000.0, fs, (int) fs, 0.5));
    EXPECT_GT (harmonicDbc (out, 2000.0, 2, 24000), -45.0);
    EXPECT_GT (rig.slot (3), 0.0f);

    // The same tone through the chain with every layer off carries no harmonic at all.
    Rig off;
    off.only (0);
    const auto plain = off.runBoth (sine (2000.0, fs, (int) fs, 0.5));
    EXPECT_LT (harmonicDbc (plain, 2000.0, 2, 24000), -200.0);
}

TEST (NimbrelExciter, AllMacrosAtZeroStillSaturateSlightly)
{
    Rig rig;
    rig.only (4);
    rig.allMacros (0.0f);
    const auto out = rig.runBoth (sine (2000.0, fs, (int) fs, 0.5));
    const double second = harmonicDbc (out, 2000.0, 2, 24000), third = harmonicDbc (out, 2000.0, 3, 24000);
    EXPECT_GT (second, -70.0);
    EXPECT_GT (third, -70.0);

    // Less than at the defaults (drive 25 in the high band against 10).
    Rig defaults;
    defaults.only (4);
    const auto louder = defaults.runBoth (sine (2000.0, fs, (int) fs, 0.5));
    EXPECT_GT (harmonicDbc (louder, 2000.0, 3, 24000), third + 3.0);
}

TEST (NimbrelExciter, SilenceReadsZeroOnTheMeter)
{
    Rig rig;
    rig.only (4);
    auto left = dc (0.0, 4800), right = left;
    rig.run (left, right);
    EXPECT_EQ (rig.slot (3), 0.0f);
    EXPECT_EQ (peak (left), 0.0);
}

//==============================================================================
// Layer 5: opto

// DC on the left lights the cell; a small tone on the right measures its gain,
// gc = 1 / (env^2 + 1) with env^3 + env = 0.9 s DC, times the tube's ADAA average
// |cos (pi f / fs)| and the DC blocker at f.
TEST (NimbrelOpto, SteadyDcLightsTheCellForTheOtherChannel)
{
    Rig rig;
    rig.only (5);
    rig.set ("glue", 0.0f); // s = 1, make-up 0 dB: the cell still works
    const int n = (int) (2 * fs);
    auto left = dc (0.5, n);
    const double a = fromDb (-40.0);
    auto right = sine (1000.0, fs, n, a);
    rig.run (left, right);

    EXPECT_NEAR (rig.plugin.opto.env, 0.3905, 5e-4);
    EXPECT_NEAR (rig.slot (4), 1.23f, 0.01f);
    EXPECT_NEAR (toDb (toneAmplitude (right, 1000.0, fs, (size_t) fs) / a), -1.25, 0.02);
}

TEST (NimbrelOpto, SilenceReturnsTheGainToOne)
{
    Rig rig;
    rig.only (5);
    auto left = noise ((int) fs, 0.8, 3), right = noise ((int) fs, 0.8, 4);
    rig.run (left, right);
    ASSERT_GT (rig.slot (4), 1.0f);

    left = dc (0.0, (int) (30 * fs));
    right = left;
    rig.run (left, right);
    EXPECT_LT (rig.plugin.opto.env, 1e-4);
    EXPECT_LT (rig.plugin.opto.memoryState, 0.05);
    EXPECT_LT (rig.slot (4), 1e-4f);
}

TEST (NimbrelOpto, ReleaseIsSlowerAfterALongLoudPassage)
{
    const auto envelopeAfter = [] (double loudSeconds) {
        Rig rig;
        rig.only (5);
        auto left = dc (0.5, (int) (loudSeconds * fs)), right = left;
        rig.run (left, right);
        left = dc (0.0, (int) (0.5 * fs));
        right = left;
        rig.run (left, right);
        return rig.plugin.opto.env;
    };
    const double afterShort = envelopeAfter (0.2), afterLong = envelopeAfter (8.0);
    EXPECT_GT (afterLong, 2.0 * afterShort);
}

//==============================================================================
// Layer 6: widener

TEST (NimbrelWiden, MonoAtWidthZeroPassesBitForBit)
{
    Rig rig;
    rig.only (6);
    rig.set ("width", 0.0f);
    const auto in = noise (24000, 0.5, 5);
    auto left = in, right = in;
    rig.run (left, right);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
}

TEST (NimbrelWiden, EverySettingKeepsTheMid)
{
    for (float width : { 0.0f, 30.0f, 100.0f })
    {
        Rig rig;
        rig.only (6);
        rig.set ("width", width);
        const auto l0 = noise (24000, 0.5, 6), r0 = noise (24000, 0.5, 7);
        auto left = l0, right = r0;
        rig.run (left, right);
        double worst = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            worst = std::max (worst, std::abs ((left[i] + right[i]) - (l0[i] + r0[i])));
        EXPECT_LT (worst, 1e-12) << "width " << width;
    }
}

TEST (NimbrelWiden, MonoSineAtFullWidth)
{
    Rig rig;
    rig.only (6);
    rig.set ("width", 100.0f); // width 190 %, spread 40 %
    const double a = 0.25;
    auto left = sine (1000.0, fs, (int) fs, a), right = left;
    rig.run (left, right);
    EXPECT_NEAR (toDb (toneAmplitude (left, 1000.0, fs, 24000) / a), -2.28, 0.02);
    EXPECT_NEAR (toDb (toneAmplitude (right, 1000.0, fs, 24000) / a), 2.94, 0.02);
}

// A sample so large that the mid and side sums overflow (the frame passes any finite sample, so
// it is fed directly) must not leave the layer silent and the meter without a number for good.
TEST (NimbrelWiden, RecoversFromAnOverflowingSample)
{
    for (double huge : { 1.7e308, -1.7e308 })
    {
        Rig poisoned, fresh;
        poisoned.only (6);
        fresh.only (6);
        auto left = noise (512, 0.5, 1), right = noise (512, 0.5, 2);
        left[100] = right[100] = huge;
        poisoned.direct (left, right, 2);
        EXPECT_TRUE (std::isfinite (poisoned.slot (5))) << huge;

        const auto l0 = noise (9600, 0.5, 3), r0 = noise (9600, 0.4, 4);
        auto l = l0, r = r0, lf = l0, rf = r0;
        poisoned.run (l, r);
        fresh.run (lf, rf);
        EXPECT_EQ (l, lf) << huge;
        EXPECT_EQ (r, rf) << huge;
    }
}

TEST (NimbrelWiden, OneChannelSkipsTheLayerAndKeepsTheCorrelation)
{
    Rig rig;
    rig.only (6);
    auto left = noise (4800, 0.5, 8), right = noise (4800, 0.5, 9);
    rig.direct (left, right, 2);
    const float kept = rig.slot (5);
    ASSERT_LT (kept, 0.9f);

    const auto in = noise (4800, 0.5, 10);
    auto mono = in, unused = noise (4800, 0.5, 11);
    const auto unusedCopy = unused;
    rig.direct (mono, unused, 1);
    EXPECT_EQ (mono, in);
    EXPECT_EQ (unused, unusedCopy);
    EXPECT_EQ (rig.slot (5), kept);
}

TEST (NimbrelWiden, BeforePrepareTheAudioIsLeftAlone)
{
    Nimbrel fresh; // never prepared: the delay line has no length yet
    for (int i = 1; i <= 5; ++i)
    {
        auto* p = fresh.apvts.getParameter ("on" + juce::String (i));
        p->setValueNotifyingHost (0.0f);
    }
    const auto l0 = noise (1024, 0.5, 12), r0 = noise (1024, 0.5, 13);
    auto left = l0, right = r0;
    double* ch[2] = { left.data(), right.data() };
    fresh.process (ch, 2, 1024);
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
}

//==============================================================================
// Meters

TEST (NimbrelMeters, OffLayersKeepTheirLastValues)
{
    Rig rig;
    auto left = noise (9600, 0.9, 14), right = noise (9600, 0.9, 15);
    rig.direct (left, right, 2);
    float last[6];
    for (int i = 0; i < 6; ++i)
        last[i] = rig.slot (i);
    for (int i = 1; i < 6; ++i)
        EXPECT_NE (last[i], 0.0f) << "slot " << i;

    rig.only (0);
    left = noise (9600, 0.1, 16);
    right = dc (0.0, 9600);
    rig.direct (left, right, 2);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ (rig.slot (i), last[i]) << "slot " << i;
    EXPECT_NEAR (rig.slot (0), 4.225f, 1e-5f);
}

TEST (NimbrelMeters, AnEmptyCallMovesTheCorrelationOneStepTowardOne)
{
    Rig rig;
    rig.only (6);
    auto left = noise (4800, 0.5, 17), right = left;
    for (auto& v : right)
        v = -v; // side only: the output is anti-correlated
    for (int k = 0; k < 6; ++k)
    {
        auto l = left, r = right;
        rig.direct (l, r, 2);
    }
    const double before = rig.plugin.widen.core.correlation;
    ASSERT_LT (before, 0.5);
    std::vector<double> none;
    rig.direct (none, none, 2);
    EXPECT_DOUBLE_EQ (rig.plugin.widen.core.correlation, 0.8 * before + 0.2);
    EXPECT_FLOAT_EQ (rig.slot (5), (float) (0.8 * before + 0.2));
}
