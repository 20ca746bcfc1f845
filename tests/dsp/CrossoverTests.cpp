/*
 * Measures the two-way split and the four-band crossover built on it, mostly through impulse
 * responses: an impulse goes in sample by sample, the band outputs are collected and added, and
 * the level of the sum is read at log-spaced frequencies. Other tests compare two crossovers for
 * exact equality, to show that redesigning, the stereo pass and the swapped argument order change
 * neither output nor state. The filters carry state from sample to sample, so a fresh object or a
 * reset has to come before an independent measurement.
 */
#include "AudioMeasure.h"
#include "dsp/DspBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace mavelo;

namespace
{
// Log-spaced test frequencies from 20 Hz to 0.45 fs.
std::vector<double> probeFrequencies (double fs, int count = 24)
{
    // The exponent runs from 0 to 1, so both 20 Hz and the top are included; count must be at
    // least 2 because of the division by count - 1. At 48 kHz the top is 21600 Hz and neighbours
    // lie a factor of about 1.36 apart.
    std::vector<double> f;
    const double top = 0.45 * fs;
    for (int i = 0; i < count; ++i)
        f.push_back (20.0 * std::pow (top / 20.0, (double) i / (count - 1)));
    return f;
}
} // namespace

TEST (LinkwitzRileySplit, BandsSumFlatAndCrossAtMinusSix)
{
    const double fs = 48000.0;
    LinkwitzRileySplit split;
    split.setFrequency (800.0, fs);

    std::vector<double> low, high, sum;
    for (double x : measure::impulse (32768))
    {
        const auto [l, h] = split.process (x);
        low.push_back (l);
        high.push_back (h);
        // The bands are added as samples, before any magnitude is taken, because their phases
        // decide whether they sum flat.
        sum.push_back (l + h);
    }
    for (double f : probeFrequencies (fs))
        EXPECT_NEAR (measure::dftMagnitudeDb (sum, f, fs), 0.0, 0.01) << f << " Hz";

    // Two cascaded Butterworth sections lose 3.01 dB each at the crossover, so either band is at
    // half amplitude there, and the halves add in phase to 0 dB.
    EXPECT_NEAR (measure::dftMagnitudeDb (low, 800.0, fs), -6.02, 0.02);
    EXPECT_NEAR (measure::dftMagnitudeDb (high, 800.0, fs), -6.02, 0.02);
    // Fourth order: at least 24 dB per octave well above the crossover.
    EXPECT_GT (measure::dftMagnitudeDb (low, 3200.0, fs) - measure::dftMagnitudeDb (low, 6400.0, fs), 23.5);
    EXPECT_NEAR (measure::dftMagnitudeDb (high, 100.0, fs) - measure::dftMagnitudeDb (high, 200.0, fs), -24.0, 0.5);

    split.reset();
    EXPECT_EQ (split.low1.s1, 0.0);
    EXPECT_EQ (split.high2.s2, 0.0);
}

TEST (FourBandCrossover, BandsSumToAFlatMagnitude)
{
    // The last two cases ask for more than the spacing rules allow: 20/21/22 Hz is spread to
    // 20/25.2/31.752 Hz, and 20000 Hz at 22050 Hz comes down to 9922.5 Hz. The checks below
    // therefore use xo.f1 to xo.f3, not the requested values.
    struct Case { double x1, x2, x3, fs; };
    for (auto c : { Case { 396.0, 639.0, 963.0, 48000.0 }, Case { 120.0, 1000.0, 6000.0, 44100.0 },
                    Case { 60.0, 2500.0, 12000.0, 96000.0 }, Case { 20.0, 21.0, 22.0, 48000.0 },
                    Case { 200.0, 1500.0, 20000.0, 22050.0 } })
    {
        FourBandCrossover xo;
        xo.setFrequencies (c.x1, c.x2, c.x3, c.fs);

        std::vector<double> sum;
        std::vector<std::vector<double>> bands (4);
        for (double x : measure::impulse (65536))
        {
            const auto out = xo.process (0, x);
            sum.push_back (out[0] + out[1] + out[2] + out[3]);
            for (int b = 0; b < 4; ++b)
                bands[(size_t) b].push_back (out[(size_t) b]);
        }
        for (double f : probeFrequencies (c.fs))
            EXPECT_NEAR (measure::dftMagnitudeDb (sum, f, c.fs), 0.0, 0.01)
                << f << " Hz, crossovers " << xo.f1 << "/" << xo.f2 << "/" << xo.f3 << " at " << c.fs;

        // Each band carries its own range: band 0 is the loudest well below f1, band 3 well above f3.
        auto loudest = [&] (double f) {
            // The strict comparison below lets the lower band win a tie.
            int best = 0;
            for (int b = 1; b < 4; ++b)
                if (measure::dftMagnitudeDb (bands[(size_t) b], f, c.fs) > measure::dftMagnitudeDb (bands[(size_t) best], f, c.fs))
                    best = b;
            return best;
        };
        if (xo.f1 / 4.0 >= 5.0)
        {
            EXPECT_EQ (loudest (xo.f1 / 4.0), 0);
        }
        // Three times f3 has to stay below Nyquist to be measurable. With f3 at 9922.5 Hz and fs
        // at 22050 Hz it would be 29767.5 Hz, so that case skips the check.
        if (xo.f3 * 3.0 < 0.49 * c.fs)
        {
            EXPECT_EQ (loudest (xo.f3 * 3.0), 3);
        }
    }
}

TEST (FourBandCrossover, MiddleBandsPassTheirRange)
{
    const double fs = 48000.0;
    FourBandCrossover xo;
    xo.setFrequencies (100.0, 1000.0, 10000.0, fs);
    for (int band : { 1, 2 })
    {
        // The geometric mean lies at the same ratio from both edges, about 316 Hz for band 1 and
        // 3162 Hz for band 2, so neither edge weighs more. A fourth-order edge half a decade away
        // still costs roughly 0.1 dB, which the tolerance has to admit.
        const double centre = band == 1 ? std::sqrt (100.0 * 1000.0) : std::sqrt (1000.0 * 10000.0);
        // Clears what the previous band's sine left in the filters, so both gains start from
        // silence.
        xo.reset();
        const double g = measure::sineGainDb ([&] (double x) { return xo.process (0, x)[(size_t) band]; }, centre, fs, 0.3);
        EXPECT_NEAR (g, 0.0, 0.6) << "band " << band;
    }
}

TEST (FourBandCrossover, CrossoverSpacingRules)
{
    // The limits apply in order, f2 from the final f1 and f3 from the final f2. In the last case
    // f1 stops at 0.4 fs = 19200 Hz; f2 would need 24192 Hz but is capped at 21600 / 1.26 =
    // 17142.86 Hz, below f1, and f3 lands on 21600 Hz.
    struct Case { double x1, x2, x3, fs, f1, f2, f3; };
    const Case cases[] = {
        { 396.0, 639.0, 963.0, 48000.0, 396.0, 639.0, 963.0 },            // kept as asked
        { 396.0, 400.0, 963.0, 48000.0, 396.0, 1.26 * 396.0, 963.0 },     // f2 pushed to 1.26 f1
        { 396.0, 639.0, 20000.0, 44100.0, 396.0, 639.0, 19845.0 },        // f3 at most 0.45 fs
        { 5.0, 5.0, 5.0, 48000.0, 20.0, 25.2, 31.752 },                   // f1 at least 20 Hz
        { 1000.0, 900.0, 800.0, 48000.0, 1000.0, 1260.0, 1587.6 },        // out of order requests
        { 30000.0, 0.0, 0.0, 48000.0, 19200.0, 0.45 * 48000.0 / 1.26, 21600.0 }, // upper limits win
    };
    for (const auto& c : cases)
    {
        FourBandCrossover xo;
        xo.setFrequencies (c.x1, c.x2, c.x3, c.fs);
        EXPECT_NEAR (xo.f1, c.f1, 1e-9) << c.x1 << "/" << c.x2 << "/" << c.x3;
        EXPECT_NEAR (xo.f2, c.f2, 1e-9) << c.x1 << "/" << c.x2 << "/" << c.x3;
        EXPECT_NEAR (xo.f3, c.f3, 1e-9) << c.x1 << "/" << c.x2 << "/" << c.x3;
    }
}

TEST (FourBandCrossover, ChannelsAreIndependentAndResetClearsBoth)
{
    FourBandCrossover xo;
    xo.setFrequencies (200.0, 1000.0, 5000.0, 48000.0);
    for (double x : measure::noise (2000, 1.0, 11))
    {
        xo.process (0, x);
        // Zero input into zero states gives exactly zero, so the smallest leak from the noise in
        // channel 0 would show up here.
        const auto quiet = xo.process (1, 0.0);
        for (double v : quiet)
            ASSERT_EQ (v, 0.0);
    }

    // A channel index beyond the second is served by the second channel, never out of bounds.
    for (double x : measure::noise (100, 1.0, 12))
        xo.process (7, x);
    // Channel 1 has seen only zeros until now, so a nonzero state can come only from the calls
    // with index 7.
    EXPECT_NE (xo.splitMid[1].low1.s1, 0.0);

    // Both channels hold noise in their states at this point. Feeding zeros afterwards keeps
    // cleared states at zero, so the state checks below still hold after the process calls.
    xo.reset();
    for (int c = 0; c < 2; ++c)
        for (double v : xo.process (c, 0.0))
            EXPECT_EQ (v, 0.0);
    EXPECT_EQ (xo.allPassLow[0].s1, 0.0);
    EXPECT_EQ (xo.splitHigh[1].high2.s2, 0.0);
}

TEST (FourBandCrossover, StatesRunOnAcrossFrequencyUpdates)
{
    FourBandCrossover steady, updated;
    steady.setFrequencies (150.0, 900.0, 4000.0, 48000.0);
    updated.setFrequencies (150.0, 900.0, 4000.0, 48000.0);
    const auto input = measure::noise (4096, 0.8, 13);
    for (size_t i = 0; i < input.size(); ++i)
    {
        // Happens 8 times over 4096 samples, the first before any input. The frequencies are
        // unchanged, so the coefficients come out identical and a state that was cleared or
        // altered would break the exact match.
        if (i % 512 == 0) // as a product does at the start of every block
            updated.setFrequencies (150.0, 900.0, 4000.0, 48000.0);
        ASSERT_EQ (steady.process (0, input[i]), updated.process (0, input[i])) << "sample " << i;
    }
}

// The stereo pass is the two per-channel calls side by side: the same bands bit for bit,
// whatever the run lengths, and it leaves the states where the per-channel calls would. Each
// channel keeps its own coefficients, so channel 1 is redesigned at other frequencies here.
TEST (FourBandCrossover, StereoPassEqualsTwoChannelCalls)
{
    struct Case { double x1, x2, x3, fs; };
    for (auto c : { Case { 396.0, 639.0, 963.0, 48000.0 }, Case { 20.0, 21.0, 22.0, 44100.0 },
                    Case { 2000.0, 5000.0, 16000.0, 32000.0 } })
    {
        FourBandCrossover mono, stereo;
        mono.setFrequencies (c.x1, c.x2, c.x3, c.fs);
        for (auto* xo : { &mono, &stereo })
        {
            xo->setFrequencies (c.x1, c.x2, c.x3, c.fs);
            // Needs f1 to f3 from the call above. In the first case channel 1 ends up with 958.5
            // Hz, 674.1 Hz and an all-pass at 792 Hz, so a stereo pass that used channel 0's
            // coefficients for both sides would fail.
            xo->splitMid[1].setFrequency (1.5 * xo->f2, c.fs);
            xo->splitHigh[1].setFrequency (0.7 * xo->f3, c.fs);
            xo->allPassLow[1].setCoefficients (allPass (2.0 * xo->f1, butterworthQ, c.fs));
        }

        const auto left = measure::noise (4000, 0.9, 21), right = measure::noise (4000, 0.4, 22);
        // Sized in full beforehand because processStereo writes through raw pointers into these
        // vectors, offset by pos.
        std::vector<double> bands[2][4];
        for (auto& channel : bands)
            for (auto& band : channel)
                band.assign (left.size(), 0.0);

        size_t pos = 0;
        // The runs add up to 4000, the input length, which the assertion after the loop guards.
        // The run of 0 must leave outputs and states as they are.
        for (int run : { 1, 0, 64, 7, 512, 1, 333, 3082 })
        {
            double* out0[4] = { bands[0][0].data() + pos, bands[0][1].data() + pos, bands[0][2].data() + pos, bands[0][3].data() + pos };
            double* out1[4] = { bands[1][0].data() + pos, bands[1][1].data() + pos, bands[1][2].data() + pos, bands[1][3].data() + pos };
            stereo.processStereo (left.data() + pos, right.data() + pos, run, out0, out1);
            pos += (size_t) run;
        }
        ASSERT_EQ (pos, left.size());

        for (size_t i = 0; i < left.size(); ++i)
        {
            const auto expect0 = mono.process (0, left[i]);
            const auto expect1 = mono.process (1, right[i]);
            for (size_t k = 0; k < 4; ++k)
            {
                ASSERT_EQ (bands[0][k][i], expect0[k]) << "channel 0, band " << k << ", sample " << i << ", fs " << c.fs;
                ASSERT_EQ (bands[1][k][i], expect1[k]) << "channel 1, band " << k << ", sample " << i << ", fs " << c.fs;
            }
        }

        // The states carry on: one more sample per channel agrees as well.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (stereo.process (ch, 0.25), mono.process (ch, 0.25)) << "channel " << ch;
        // Shows that the last section really holds signal, so the matches above are not those of
        // idle filters.
        EXPECT_NE (stereo.splitLow[1].high2.s1, 0.0);
    }
}

TEST (LinkwitzRileySplit, DesignClampsLikeTheSectionsAndSumsFlat)
{
    const double fs = 48000.0;
    struct Case { double asked, used; };
    // The limits at 48 kHz are 0.49 fs = 23520 Hz and 5 Hz; 2000 Hz passes unchanged. The
    // reference sections are designed at the clamped value and must match exactly.
    for (auto c : { Case { 30000.0, 23520.0 }, Case { 1.0, 5.0 }, Case { 2000.0, 2000.0 } })
    {
        LinkwitzRileySplit split;
        split.design (c.asked, fs);
        const auto lp = lowPass (c.used, butterworthQ, fs), hp = highPass (c.used, butterworthQ, fs);
        // One coefficient from each of the four sections, a different one each time, to cover both
        // cascades without comparing everything.
        EXPECT_EQ (split.low1.b0, lp.b0) << c.asked;
        EXPECT_EQ (split.low2.a1, lp.a1) << c.asked;
        EXPECT_EQ (split.high1.b1, hp.b1) << c.asked;
        EXPECT_EQ (split.high2.a2, hp.a2) << c.asked;

        std::vector<double> sum;
        // The low split needs the long impulse: a 5 Hz Butterworth pair decays roughly as exp (-22
        // t), so after 65536 samples, 1.37 s, the tail cut off is far below the 1e-6 dB tolerance.
        for (double x : measure::impulse (65536))
        {
            const auto [l, h] = split.process (x);
            sum.push_back (l + h);
        }
        for (double f : probeFrequencies (fs))
            EXPECT_NEAR (measure::dftMagnitudeDb (sum, f, fs), 0.0, 1e-6) << f << " Hz, split at " << c.asked;
    }
}

// The sum of the four bands is three all-passes: flat to rounding, also where the upper limits
// put f2 below f1. Both argument orders of process() give the same bands.
TEST (FourBandCrossover, BandsSumFlatToAMillionthOfADb)
{
    // The 8 kHz case puts f2 below f1: 3100 Hz would have to rise to 3780 Hz but is capped at 3600
    // / 1.26 = 2857.14 Hz, and f3 is then raised from 3500 to 3600 Hz.
    struct Case { double x1, x2, x3, fs, f1, f2, f3; };
    const Case cases[] = {
        { 396.0, 639.0, 963.0, 48000.0, 396.0, 639.0, 963.0 },
        { 400.0, 420.0, 430.0, 48000.0, 400.0, 504.0, 635.04 },
        { 3000.0, 3100.0, 3500.0, 8000.0, 3000.0, 0.45 * 8000.0 / 1.26, 3600.0 },
        { 80.0, 1200.0, 9000.0, 44100.0, 80.0, 1200.0, 9000.0 },
        { 150.0, 2500.0, 16000.0, 96000.0, 150.0, 2500.0, 16000.0 },
    };
    for (const auto& c : cases)
    {
        // The second object is needed because process advances the states: sending the same sample
        // twice through one crossover would give different bands.
        FourBandCrossover xo, twin;
        xo.setFrequencies (c.x1, c.x2, c.x3, c.fs);
        twin.setFrequencies (c.x1, c.x2, c.x3, c.fs);
        EXPECT_NEAR (xo.f1, c.f1, 1e-9);
        EXPECT_NEAR (xo.f2, c.f2, 1e-9);
        EXPECT_NEAR (xo.f3, c.f3, 1e-9);

        std::vector<double> sum;
        for (double x : measure::impulse (65536))
        {
            // The argument types select the overload, so the sample must be a double and the
            // channel an int in either order.
            const auto out = xo.process (x, 1);
            ASSERT_EQ (out, twin.process (1, x));
            sum.push_back (out[0] + out[1] + out[2] + out[3]);
        }
        for (double f : probeFrequencies (c.fs))
            EXPECT_NEAR (measure::dftMagnitudeDb (sum, f, c.fs), 0.0, 1e-6)
                << f << " Hz, crossovers " << xo.f1 << "/" << xo.f2 << "/" << xo.f3 << " at " << c.fs;
    }
}
