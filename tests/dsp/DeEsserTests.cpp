// The split-band de-esser block alone, as the products drive it: a linked envelope over two
// channels, one channel leaving the second channel's states alone, and recovery from
// non-finite input.
#include "AudioMeasure.h"
#include "dsp/DeEsser.h"

#include <gtest/gtest.h>

namespace
{
using namespace mavelo::measure;
using mavelo::DeEsser;

constexpr double fs = 48000.0;

DeEsser designed (double freq, double thr, double range)
{
    DeEsser d;
    d.design ({ freq, thr, range }, fs);
    return d;
}
} // namespace

// Sibilance on the left only: the one envelope reduces the right channel just as much.
TEST (DeEsserBlock, EnvelopeIsLinkedOverTheChannels)
{
    auto d = designed (6390.0, -30.0, 12.0);
    const int n = 24000;
    auto left = sine (6390.0, fs, n, 0.5);
    auto right = sine (9000.0, fs, n, 0.01); // far above the split, too quiet to trigger
    double* channels[2] = { left.data(), right.data() };
    for (int pos = 0; pos < n; pos += 500)
    {
        double* run[2] = { channels[0] + pos, channels[1] + pos };
        EXPECT_NEAR (d.process (run, 2, 500), 12.0, 1.0e-9) << "at the cap from the first run on";
    }
    // 9 kHz lies an octave above the split, where the high band carries almost all of the tone.
    mavelo::LinkwitzRileySplit reference;
    reference.setFrequency (6390.0 / 1.45, fs);
    auto expected = sine (9000.0, fs, n, 0.01);
    for (auto& x : expected)
    {
        const auto [low, high] = reference.process (x);
        x = low + fromDb (-12.0) * high;
    }
    EXPECT_NEAR (toDb (toneAmplitude (right, 9000.0, fs, 9600)), toDb (toneAmplitude (expected, 9000.0, fs, 9600)), 0.02);
    EXPECT_LT (toDb (toneAmplitude (right, 9000.0, fs, 9600) / 0.01), -10.0);
}

TEST (DeEsserBlock, OneChannelLeavesTheSecondAlone)
{
    auto d = designed (5000.0, -40.0, 10.0);
    auto x = noise (4800, 0.5, 2);
    double* channels[1] = { x.data() };
    for (auto output : { DeEsser::Output::split, DeEsser::Output::wide, DeEsser::Output::listen })
        EXPECT_GT (d.process (channels, 1, 4800, output), 0.0);
    EXPECT_NE (d.split[0].low2.s1, 0.0);
    for (const mavelo::Biquad* s : { &d.detector[1], &d.split[1].low1, &d.split[1].low2, &d.split[1].high1, &d.split[1].high2 })
        EXPECT_TRUE (s->s1 == 0.0 && s->s2 == 0.0);
}

// Without any channel only the envelope runs, on silence: it decays and no reduction is left.
TEST (DeEsserBlock, NoChannelRunsTheEnvelopeOnSilence)
{
    auto d = designed (6390.0, -30.0, 10.0);
    d.envelope.env = 1.0;
    EXPECT_EQ (d.process (nullptr, 0, 0), 0.0) << "an empty run";
    EXPECT_EQ (d.envelope.env, 1.0);
    EXPECT_EQ (d.process (nullptr, 0, 480), 10.0) << "the envelope starts loud";
    EXPECT_LT (d.envelope.env, 1.0);
}

TEST (DeEsserBlock, NonFiniteInputStartsTheStatesOver)
{
    auto d = designed (6390.0, -30.0, 10.0);
    auto left = sine (6390.0, fs, 960, 0.5), right = left;
    left[100] = std::numeric_limits<double>::quiet_NaN();
    right[200] = std::numeric_limits<double>::infinity();
    double* channels[2] = { left.data(), right.data() };
    d.process (channels, 2, 960);
    EXPECT_EQ (d.envelope.env, 0.0);
    EXPECT_EQ (d.split[0].high1.s1, 0.0);

    auto again = sine (6390.0, fs, 960, 0.5), copy = again;
    double* next[2] = { again.data(), copy.data() };
    EXPECT_NEAR (d.process (next, 2, 960), 10.0, 1.0e-9);
    EXPECT_TRUE (allFinite (again));
}
