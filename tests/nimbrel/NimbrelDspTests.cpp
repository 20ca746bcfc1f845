// Nimbrel's fan-out, layers and meters: settings on direct calls, audio measured one layer at a
// time with the other switches off, through processBlock as a host drives it.
#include "AudioMeasure.h"
#include "Nimbrel.h"
#include "ProcessInBlocks.h"
#include "dsp/VocalCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using namespace mavelo::measure;
using mavelo::Nimbrel;

constexpr double fs = 48000.0;
const char* const macroIds[8] = { "warmth", "bright", "compress", "glue", "deess", "zevo", "width", "energy" };

struct NimbrelRig
{
    explicit NimbrelRig (int blockSize = 512) : block (blockSize) { plugin.prepareToPlay (fs, blockSize); }

    void set (const juce::String& id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Only layer `layer` (1..6) on; 0 turns every layer off.
    void only (int layer)
    {
        for (int i = 1; i <= 6; ++i)
            set ("on" + juce::String (i), i == layer ? 1.0f : 0.0f);
    }

    void run (std::vector<double>& left, std::vector<double>& right)
    {
        mavelo::test::processInBlocks (plugin, left, right, block, [] (size_t) {});
    }

    // The same signal on both channels; returns the left output.
    std::vector<double> runBoth (std::vector<double> signal)
    {
        auto right = signal;
        run (signal, right);
        return signal;
    }

    // Direct call of the hook, as the framework makes it.
    void direct (std::vector<double>& left, std::vector<double>& right, int numChannels)
    {
        double* ch[2] = { left.data(), right.data() };
        plugin.process (ch, numChannels, (int) left.size());
    }

    double steadyGainDb (double hz, double amplitude = 0.1, double seconds = 1.0)
    {
        plugin.prepareToPlay (fs, block);
        const int settle = (int) (seconds * fs), len = (int) (0.2 * fs);
        auto out = runBoth (sine (hz, fs, settle + len, amplitude));
        return toDb (toneAmplitude (out, hz, fs, (size_t) settle) / amplitude);
    }

    float slot (int i) const { return plugin.displayValues[i].load(); }

    Nimbrel plugin;
    int block;
};

bool sameState (const mavelo::Biquad& a, const mavelo::Biquad& b)
{
    return std::memcmp (&a.s1, &b.s1, sizeof (double)) == 0 && std::memcmp (&a.s2, &b.s2, sizeof (double)) == 0;
}
} // namespace

//==============================================================================
// Fan-out

TEST (NimbrelFanOut, TheThreeMacroSettings)
{
    struct Case
    {
        float macro[8];
        double bands[6], energy, compress, threshold, drives[4], peakReduction, makeup, tubeDrive, width, spread;
    };
    const Case cases[] = {
        { { 30, 35, 45, 30, 40, 25, 30, 30 }, { 0.8, -0.875, 0, 0, 1.5, 2.8 }, 18, 45, -24, { 34, 25, 25, 25 }, 22.5, 1.8, 21.25, 127, 12 },
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, { -1, -0.0, 0, 0, 0, 0 }, 0, 0, -12, { 10, 10, 10, 10 }, 0, 0, 15, 100, 0 },
        { { 100, 100, 100, 100, 100, 100, 100, 100 }, { 5, -2.5, 0, 0, 4.5, 8 }, 60, 100, -42, { 100, 70, 70, 70 }, 75, 6, 40, 190, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("warmth " + juce::String (c.macro[0]));
        NimbrelRig rig;
        for (int i = 0; i < 8; ++i)
            rig.set (macroIds[i], c.macro[i]);
        rig.plugin.readParameters();
        const auto& p = rig.plugin;
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR (p.eq.gainDb[k], c.bands[k], 1e-5) << "band " << k + 1;
        const double freqs[6] = { 120, 396, 639, 963, 3960, 9630 }, qs[6] = { 0.7, 1.2, 1, 1, 0.7, 0.7 };
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ (p.eq.freq[k], freqs[k]);
            EXPECT_EQ (p.eq.q[k], qs[k]);
        }
        EXPECT_EQ (p.eq.lowCutHz, 70.0);
        EXPECT_NEAR (p.comp.energy, c.energy, 1e-5);
        EXPECT_NEAR (p.comp.compress, c.compress, 1e-5);
        EXPECT_EQ (p.comp.gateDb, -70.0);
        EXPECT_EQ (p.comp.releaseMs, 140.0);
        EXPECT_EQ (p.comp.ceilingDb, -1.0);
        EXPECT_NEAR (p.deEss.thresholdDb, c.threshold, 1e-5);
        EXPECT_EQ (p.deEss.rangeDb, 12.0);
        EXPECT_EQ (p.deEss.freq, 6390.0);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (p.exciter.drive[k], c.drives[k], 1e-5) << "drive " << k;
        EXPECT_EQ (p.exciter.character, 50.0);
        EXPECT_EQ (p.exciter.x1, 396.0);
        EXPECT_EQ (p.exciter.x3, 963.0);
        EXPECT_NEAR (p.opto.peakReduction, c.peakReduction, 1e-5);
        EXPECT_NEAR (p.opto.gainDb, c.makeup, 1e-5);
        EXPECT_NEAR (p.opto.drive, c.tubeDrive, 1e-5);
        EXPECT_EQ (p.opto.memory, 70.0);
        EXPECT_EQ (p.opto.emphasis, 50.0);
        EXPECT_NEAR (p.widen.width, c.width, 1e-5);
        EXPECT_NEAR (p.widen.spread, c.spread, 1e-5);
        EXPECT_EQ (p.widen.monoBelowHz, 150.0);
    }
}

//==============================================================================
// Layer 1: equaliser

namespace
{
// The designed response of the equaliser at the rig's settings: the low cut twice, then every
// band not at 0 dB.
double eqLawDb (const Nimbrel& p, double hz)
{
    using namespace mavelo;
    double sum = 2.0 * biquadMagnitudeDb (highPass (p.eq.lowCutHz, butterworthQ, fs), hz, fs);
    for (int k = 0; k < 6; ++k)
    {
        if (p.eq.gainDb[k] == 0.0)
            continue;
        const auto c = k == 0 ? lowShelf (p.eq.freq[k], p.eq.q[k], p.eq.gainDb[k], fs)
                     : k == 5 ? highShelf (p.eq.freq[k], p.eq.q[k], p.eq.gainDb[k], fs)
                              : peaking (p.eq.freq[k], p.eq.q[k], p.eq.gainDb[k], fs);
        sum += biquadMagnitudeDb (c, hz, fs);
    }
    return sum;
}
} // namespace

TEST (NimbrelEq, SinesFollowTheDesignLaws)
{
    const std::vector<std::vector<std::pair<const char*, float>>> settings = {
        {}, // defaults
        { { "warmth", 100 }, { "bright", 100 }, { "energy", 100 } },
        { { "warmth", 0 }, { "bright", 10 }, { "energy", 0 } },
    };
    for (const auto& s : settings)
    {
        NimbrelRig rig;
        rig.only (1);
        for (auto [id, v] : s)
            rig.set (id, v);
        rig.plugin.readParameters();
        for (double hz : { 70.0, 120.0, 396.0, 1000.0, 3960.0, 9630.0, 15000.0 })
            EXPECT_NEAR (rig.steadyGainDb (hz), eqLawDb (rig.plugin, hz), 0.02) << hz << " Hz, " << s.size() << " settings";
    }
}

TEST (NimbrelEq, DefaultsMeasureTheirFigures)
{
    NimbrelRig rig;
    rig.only (1);
    EXPECT_NEAR (rig.steadyGainDb (70.0), -5.33, 0.02);
    EXPECT_NEAR (rig.steadyGainDb (3960.0), 1.55, 0.02);
}

TEST (NimbrelEq, ABandAtZeroIsSkippedAndResumesFromItsState)
{
    NimbrelRig rig;
    rig.only (1);
    rig.set ("bright", 40.0f); // band 2 at -1 dB, band 6 at +3.2 dB
    auto left = noise (4800, 0.3, 3), right = noise (4800, 0.3, 4);
    rig.run (left, right);
    const auto band2 = rig.plugin.eq.filters[0][1], band6 = rig.plugin.eq.filters[1][5];
    ASSERT_NE (band2.s1, 0.0);

    // bright 0: band 2 gets -0 dB, band 6 +0 dB; both wait with the state they had.
    rig.set ("bright", 0.0f);
    left = noise (4800, 0.3, 5);
    right = noise (4800, 0.3, 6);
    rig.run (left, right);
    EXPECT_TRUE (std::signbit (rig.plugin.eq.gainDb[1]));
    EXPECT_EQ (rig.plugin.eq.gainDb[1], 0.0);
    EXPECT_TRUE (sameState (rig.plugin.eq.filters[0][1], band2));
    EXPECT_TRUE (sameState (rig.plugin.eq.filters[1][5], band6));

    // Back above 0 dB: the band runs on from the state it kept, not from a cleared one. One
    // sample reaches band 2 through the low cut and band 1 (low shelf); the state it leaves
    // there must be the kept state advanced by that sample.
    rig.set ("bright", 40.0f);
    const auto before = rig.plugin.eq.filters[0][1];
    EXPECT_TRUE (sameState (before, band2));
    auto lowCut1 = rig.plugin.eq.filters[0][6], lowCut2 = rig.plugin.eq.filters[0][7], band1 = rig.plugin.eq.filters[0][0];
    auto kept = band2, cleared = band2;
    cleared.reset();
    rig.plugin.readParameters();
    const auto& eq = rig.plugin.eq;
    ASSERT_NEAR (eq.gainDb[1], -1.0, 1.0e-5);
    for (auto* s : { &kept, &cleared })
        s->design (mavelo::Biquad::Kind::peaking, eq.freq[1], eq.q[1], eq.gainDb[1], fs);
    const double x = 0.5;
    const double intoBand2 = band1.process (lowCut2.process (lowCut1.process (x)));
    kept.process (intoBand2);
    cleared.process (intoBand2);
    ASSERT_GT (std::abs (kept.s1 - cleared.s1), 1.0e-6) << "the kept state must make a difference here";
    std::vector<double> one { x }, other { x };
    rig.run (one, other);
    EXPECT_NEAR (rig.plugin.eq.filters[0][1].s1, kept.s1, 1.0e-12);
    EXPECT_NEAR (rig.plugin.eq.filters[0][1].s2, kept.s2, 1.0e-12);
}

//==============================================================================
// Layer 2: compressor

TEST (NimbrelComp, TheCompressLaws)
{
    struct Case { double compress, threshold, ratio, makeup; };
    for (auto c : { Case { 0, 0, 2, 0 }, Case { 45, -18, 3.8, 1.33 }, Case { 100, -40, 6, 7 } })
    {
        EXPECT_NEAR (mavelo::vocalcompressor::thresholdFor (c.compress), c.threshold, 1e-12);
        EXPECT_NEAR (mavelo::vocalcompressor::ratioFor (c.compress), c.ratio, 1e-12);
        EXPECT_NEAR (mavelo::vocalcompressor::makeupDbFor (c.compress), c.makeup, 0.005);
    }
}

// Steady DC through the compressor alone (the equaliser's low cut would remove it): the static
// curve, the make-up and the ceiling's bend, after two seconds.
TEST (NimbrelComp, StaticCurveWithDc)
{
    struct Case { float compress; double inDb, outDb; };
    const Case cases[] = {
        { 0, -50, -50.0 },        // below the threshold: the make-up alone (0 dB)
        { 45, -40, -38.67 },      // below the threshold: +1.33 dB
        { 45, 0, -12.17 },        // 18 dB over at 3.8:1, make-up, then the ceiling's bend
        { 100, -60, -53.0 },      // +7 dB make-up
        { 100, -20, -29.67 },     // 20 dB over at 6:1
    };
    for (const auto& c : cases)
    {
        NimbrelRig rig;
        rig.only (2);
        rig.set ("compress", c.compress);
        rig.plugin.prepareToPlay (fs, 512);
        auto out = rig.runBoth (dc (fromDb (c.inDb), (int) (2 * fs)));
        EXPECT_NEAR (toDb (out.back()), c.outDb, 0.02) << "compress " << c.compress << ", in " << c.inDb;
        EXPECT_LT (rig.plugin.comp.meterLiftDb, 1e-9) << "no lift on a steady level";
    }
}

TEST (NimbrelComp, NothingLeavesAboveTheCeiling)
{
    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    for (float compress : { 0.0f, 45.0f, 100.0f })
        for (float energy : { 0.0f, 100.0f })
        {
            NimbrelRig rig;
            rig.only (2);
            rig.set ("compress", compress);
            rig.set ("energy", energy);
            auto left = noise (48000, 1.0, 7), right = noise (48000, 1.0, 8);
            for (size_t i = 0; i < left.size(); ++i)
            {
                // Bursts from silence up to +60 dBFS, so the lift and the gate move too.
                const double scale = (i / 4800) % 2 ? std::pow (10.0, 3.0 * (double) (i % 4800) / 4800.0) : 1e-4;
                left[i] *= scale;
                right[i] *= scale;
            }
            rig.run (left, right);
            EXPECT_LE (std::max (peak (left), peak (right)), ceiling * (1.0 + 1e-9)) << compress << " " << energy;
        }
}

TEST (NimbrelComp, SilenceSettlesTheGateAtForty)
{
    NimbrelRig rig;
    rig.only (2);
    rig.plugin.prepare (fs, 512);
    std::vector<double> left (4800, 0.0), right (4800, 0.0);
    rig.direct (left, right, 2);
    EXPECT_EQ (rig.plugin.comp.meterGateDb, 40.0);
    EXPECT_EQ (rig.plugin.comp.meterCompressionDb, 0.0);
    EXPECT_EQ (rig.plugin.comp.meterLiftDb, 0.0);
}

//==============================================================================
// Layer 3: de-esser

TEST (NimbrelDeEss, ReductionIsCappedAtTwelveDecibels)
{
    NimbrelRig rig;
    rig.only (3);
    rig.set ("deess", 100.0f);
    rig.plugin.readParameters();
    EXPECT_DOUBLE_EQ (rig.plugin.deEss.thresholdDb, -42.0);

    // A loud tone at the detector: the band above the split at 4406.9 Hz gets the full 12 dB
    // cut, so the tone measures |LP4 + g HP4| with g = -12 dB.
    EXPECT_NEAR (rig.steadyGainDb (6390.0, 0.5), -8.51, 0.02);
    EXPECT_NEAR (rig.slot (2), 12.0f, 1e-4f);
    EXPECT_NEAR (rig.steadyGainDb (6390.0, 1.0), -8.51, 0.02);
    EXPECT_LE (rig.slot (2), 12.0f);

    // A low tone the detector hardly hears passes at unity.
    EXPECT_NEAR (rig.steadyGainDb (200.0, 0.05), 0.0, 0.02);
}

//==============================================================================
// One channel (the widener is skipped then: see the layer suite)

TEST (NimbrelOneChannel, DetectorsHearThatChannelAloneAndTheOtherStateWaits)
{
    const auto signal = [] {
        auto s = sine (6390.0, fs, 24000, 0.4);
        const auto n = noise (24000, 0.3, 9);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = (s[i] + n[i]) * (i < 12000 ? 1.0 : 0.05);
        return s;
    }();

    // Mono: channel 1's buffer is loud junk that must be neither heard nor written.
    // Layers 1 to 5: the widener would make a stereo run of L = R wide.
    NimbrelRig mono;
    mono.set ("on6", 0.0f);
    mono.plugin.prepare (fs, 512);
    auto monoLeft = signal;
    auto junk = noise (24000, 10.0, 10);
    const auto junkCopy = junk;
    mono.direct (monoLeft, junk, 1);

    // Stereo with the same signal on both channels: the detectors hear the same peaks.
    NimbrelRig stereo;
    stereo.set ("on6", 0.0f);
    stereo.plugin.prepare (fs, 512);
    auto l = signal, r = signal;
    stereo.direct (l, r, 2);

    EXPECT_EQ (monoLeft, l);
    EXPECT_EQ (junk, junkCopy);
    const auto& p = mono.plugin;
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE (p.eq.filters[1][k].s1 == 0.0 && p.eq.filters[1][k].s2 == 0.0) << "section " << k;
    EXPECT_EQ (p.comp.clipper[1].lastInput, 0.0);
    EXPECT_TRUE (p.deEss.core.detector[1].s1 == 0.0 && p.deEss.core.detector[1].s2 == 0.0);
    EXPECT_TRUE (p.deEss.core.split[1].low1.s1 == 0.0 && p.deEss.core.split[1].high2.s2 == 0.0);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE (p.exciter.core.bands[1][k].shaper.lastInput == 0.0 && p.exciter.core.bands[1][k].dcBlocker.lastOutput == 0.0
                     && p.exciter.core.bands[1][k].lastBand == 0.0) << "band " << k;
    EXPECT_TRUE (p.exciter.crossover.splitMid[1].low1.s1 == 0.0 && p.exciter.crossover.allPassLow[1].s2 == 0.0);
    EXPECT_TRUE (p.opto.feedback[1] == 0.0 && p.opto.tube[1].lastInput == 0.0 && p.opto.shelf[1].s1 == 0.0);
    EXPECT_GT (p.comp.meterCompressionDb, 0.0);
    EXPECT_GT (p.deEss.meterReductionDb, 0.0);
}

//==============================================================================
// Meters and the output stage

TEST (NimbrelMeters, PublishedOnEveryCallEvenAnEmptyOne)
{
    NimbrelRig rig;
    rig.plugin.prepare (fs, 512);
    auto left = noise (4800, 0.8, 11), right = noise (4800, 0.8, 12);
    rig.direct (left, right, 2);
    EXPECT_NEAR (rig.slot (0), 4.225f, 1e-5f);
    EXPECT_GT (rig.slot (1), 0.0f);
    EXPECT_GT (rig.slot (2), 0.0f);

    // The equaliser's slot follows the macros whether the layer is on or off.
    rig.set ("on1", 0.0f);
    rig.set ("bright", 100.0f);
    std::vector<double> none;
    rig.direct (none, none, 2);
    EXPECT_NEAR (rig.slot (0), 9.75f, 1e-5f); // 0.8 - 2.5 + 3.45 + 8
    // An empty chunk through layers that are on: their maxima are 0.
    EXPECT_EQ (rig.slot (1), 0.0f);
    EXPECT_EQ (rig.slot (2), 0.0f);
}

TEST (NimbrelMeters, OutputStageScalesEverySample)
{
    NimbrelRig rig;
    rig.only (0);
    rig.set ("out", -6.0f);
    auto left = noise (2048, 0.5, 13), right = noise (2048, 0.5, 14);
    const auto l0 = left, r0 = right;
    rig.run (left, right);
    const double g = std::pow (10.0, -6.0 / 20.0);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR (left[i], l0[i] * g, 1e-12);
        ASSERT_NEAR (right[i], r0[i] * g, 1e-12);
    }
}
