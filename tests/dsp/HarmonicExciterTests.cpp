// The band exciter: its block kernel against the per-sample path, and what it does to a band.
#include "AudioMeasure.h"
#include "dsp/HarmonicExciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace mavelo;

namespace
{
using Bands = std::array<std::vector<double>, 4>;

// Four bands of a test signal: a low tone, noise, a high tone and a loud one, each its own.
Bands signalBands (int n, double scale, std::uint32_t seed)
{
    Bands b;
    b[0] = measure::sine (90.0, 48000.0, n, 0.8 * scale);
    b[1] = measure::noise (n, 0.5 * scale, seed);
    b[2] = measure::sine (3000.0, 48000.0, n, 0.3 * scale, 1.0);
    b[3] = measure::sine (11000.0, 48000.0, n, 1.7 * scale, 2.0);
    for (int i = 0; i < n; i += 97) // quiet steps and long flat runs take the midpoint path
        b[1][(size_t) i] = b[1][(size_t) std::max (0, i - 1)];
    for (int i = n / 2; i < n / 2 + 300 && i < n; ++i)
        b[0][(size_t) i] = 0.25 * scale;
    return b;
}

HarmonicExciter::Settings settings()
{
    auto s = HarmonicExciter::Settings::fromDrive ({ 30.0, 15.0, 0.0, 100.0 });
    s.level = { 0.5, 1.0, 2.0, 1.25 };
    s.outputGain = 0.8;
    return s;
}
} // namespace

// The vector kernel runs the per-sample operations: blocks of any length, one or two channels,
// several biases and levels give the same output, peaks and states to rounding. The exp and
// log1p differ from the library's by at most an ulp, which a difference quotient over a step of
// 1e-5 turns into a few 1e-11.
TEST (HarmonicExciter, BlockKernelMatchesThePerSamplePath)
{
    constexpr int n = 3000;
    for (double bias : { 0.0, 0.24, 0.6 })
        for (int numChannels : { 1, 2 })
            for (double scale : { 1.0, 1.0e-3, 30.0 })
            {
                SCOPED_TRACE (testing::Message() << "bias " << bias << ", channels " << numChannels << ", scale " << scale);
                const Bands in[2] = { signalBands (n, scale, 3), signalBands (n, 0.7 * scale, 4) };
                const auto s = settings();

                HarmonicExciter reference, block;
                for (auto* e : { &reference, &block })
                {
                    e->prepare (44100.0);
                    e->setBias (bias);
                }

                std::vector<double> expected[2] = { std::vector<double> (n), std::vector<double> (n) };
                std::array<double, 4> expectedPeaks {};
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < numChannels; ++c)
                        expected[c][(size_t) i] = reference.processSample (
                            c, { in[c][0][(size_t) i], in[c][1][(size_t) i], in[c][2][(size_t) i], in[c][3][(size_t) i] },
                            s, expectedPeaks);

                std::vector<double> got[2] = { std::vector<double> (n), std::vector<double> (n) };
                std::array<double, 4> peaks {};
                int pos = 0;
                for (int len : { 1, 7, 0, 64, 513, 2, 1000 })
                {
                    len = std::min (len, n - pos);
                    const double* bands[2][4];
                    double* out[2] = { got[0].data() + pos, got[1].data() + pos };
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < 4; ++k)
                            bands[c][k] = in[c][(size_t) k].data() + pos;
                    block.process (bands, out, numChannels, len, s, peaks);
                    pos += len;
                }
                {
                    const double* bands[2][4];
                    double* out[2] = { got[0].data() + pos, got[1].data() + pos };
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < 4; ++k)
                            bands[c][k] = in[c][(size_t) k].data() + pos;
                    block.process (bands, out, numChannels, n - pos, s, peaks);
                }

                const double tolerance = 1.0e-9 * std::max (1.0, scale);
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < n; ++i)
                        ASSERT_NEAR (got[c][(size_t) i], expected[c][(size_t) i], tolerance) << "channel " << c << ", sample " << i;
                for (size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR (peaks[k], expectedPeaks[k], tolerance) << "band " << k;
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 4; ++k)
                    {
                        const auto& a = reference.bands[c][k];
                        const auto& b = block.bands[c][k];
                        EXPECT_EQ (b.shaper.lastInput, a.shaper.lastInput);
                        EXPECT_NEAR (b.shaper.lastAntiderivative, a.shaper.lastAntiderivative, 1.0e-15 * std::max (1.0, scale));
                        EXPECT_NEAR (b.dcBlocker.lastOutput, a.dcBlocker.lastOutput, tolerance);
                        EXPECT_EQ (b.lastBand, a.lastBand);
                    }
            }
}

// A band dying away into silence steps by less than 1e-5 on every sample, so the kernel takes the
// shaper's midpoint throughout, by a short series at these levels: it agrees with the per-sample
// path's tanh to its rounding (a few 1e-17), where a wrong term of the series would leave 1e-11.
// Then exact zeros, and the programme starting again: its first steps divide by the state the
// zeros left.
TEST (HarmonicExciter, DecayIntoSilenceAndRestartMatchThePerSamplePath)
{
    constexpr int n = 6000, silenceFrom = 3000, restartAt = 4500;
    for (double bias : { 0.0, 0.24, 0.6 })
        for (int numChannels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "bias " << bias << ", channels " << numChannels);
            Bands in[2] = { signalBands (n, 1.0e-5, 5), signalBands (n, 0.6e-5, 6) };
            const Bands loud[2] = { signalBands (n, 1.0, 7), signalBands (n, 0.7, 8) };
            for (int c = 0; c < 2; ++c)
                for (size_t k = 0; k < 4; ++k)
                    for (int i = 0; i < n; ++i) // falling 20 dB per 500 samples
                    {
                        auto& v = in[c][k][(size_t) i];
                        v = i < silenceFrom ? v * std::pow (10.0, -i / 500.0) : i < restartAt ? 0.0 : loud[c][k][(size_t) i];
                    }
            const auto s = settings();

            HarmonicExciter reference, block;
            for (auto* e : { &reference, &block })
            {
                e->prepare (48000.0);
                e->setBias (bias);
            }
            std::array<double, 4> expectedPeaks {}, peaks {};
            std::vector<double> got[2] = { std::vector<double> (n), std::vector<double> (n) };
            for (int pos = 0; pos < n; pos += 500)
            {
                const double* bands[2][4];
                double* out[2] = { got[0].data() + pos, got[1].data() + pos };
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 4; ++k)
                        bands[c][k] = in[c][(size_t) k].data() + pos;
                block.process (bands, out, numChannels, 500, s, peaks);
                if (pos + 500 == restartAt)
                    for (int c = 0; c < numChannels; ++c)
                        for (int k = 0; k < 4; ++k)
                        {
                            EXPECT_EQ (block.bands[c][k].shaper.lastInput, 0.0);
                            EXPECT_EQ (block.bands[c][k].shaper.lastAntiderivative, block.bands[c][k].shaper.antiderivative (0.0));
                        }
            }
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < numChannels; ++c)
                {
                    const double expected = reference.processSample (
                        c, { in[c][0][(size_t) i], in[c][1][(size_t) i], in[c][2][(size_t) i], in[c][3][(size_t) i] },
                        s, expectedPeaks);
                    ASSERT_NEAR (got[c][(size_t) i], expected, i < restartAt ? 1.0e-15 : 1.0e-9) << "channel " << c << ", sample " << i;
                }
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR (peaks[k], expectedPeaks[k], 1.0e-9) << "band " << k;
        }
}

// Where neighbouring shaper inputs lie within 1e-5 the kernel takes the curve at their midpoint m:
// below |m| = 1e-5 and 1e-3 by series to m^3 and m^5, above by its own tanh. Bands rising to a level in such small
// steps and holding it take that path on every sample; both forms agree with the per-sample
// path's tanh to its rounding (a few 1e-17), where a wrong term of the series up to m^4 would
// leave 1e-13 or more.
TEST (HarmonicExciter, MidpointAgreesWithThePerSamplePathAtEveryLevel)
{
    const auto s = settings();
    for (double bias : { 0.0, 0.24, 0.6 })
        for (double level : { 2.0e-6, 1.0e-4, 5.0e-4, 9.9e-4, 1.2e-3, 2.0e-2 }) // of the shaper's input
        {
            SCOPED_TRACE (testing::Message() << "bias " << bias << ", level " << level);
            constexpr double step = 5.0e-6;
            const int rise = (int) std::ceil (level / step), n = rise + 300;
            Bands in;
            for (size_t k = 0; k < 4; ++k)
                for (int i = 0; i < n; ++i) // odd bands to -level
                {
                    const double x = std::min (level, step * i) * (k % 2 ? -1.0 : 1.0);
                    in[k].push_back (x / s.driveGain[k]);
                }

            HarmonicExciter reference, block;
            for (auto* e : { &reference, &block })
            {
                e->prepare (48000.0);
                e->setBias (bias);
            }
            std::vector<double> got (n);
            const double* bands[2][4] = { { in[0].data(), in[1].data(), in[2].data(), in[3].data() },
                                          { in[0].data(), in[1].data(), in[2].data(), in[3].data() } };
            double* out[2] = { got.data(), got.data() };
            std::array<double, 4> peaks {}, expectedPeaks {};
            block.process (bands, out, 1, n, s, peaks);
            for (int i = 0; i < n; ++i)
            {
                const double expected = reference.processSample (
                    0, { in[0][(size_t) i], in[1][(size_t) i], in[2][(size_t) i], in[3][(size_t) i] }, s, expectedPeaks);
                ASSERT_NEAR (got[(size_t) i], expected, 1.0e-15) << "sample " << i;
            }
        }
}

// A quiet band leaves (almost) nothing at its own frequency: the residue compares the shaper with
// the band delayed by the shaper's own half sample, so only the curve's slight compression is
// left (about -71 dB at -40 dBFS and 10.5 dB of drive). Against the band itself the residue
// would be sin (pi f / fs) of the tone: -24 dB at 1 kHz, -1.2 dB at 16 kHz.
TEST (HarmonicExciter, QuietHighBandLeavesNoResidueAtItsFrequency)
{
    const double fs = 48000.0;
    for (double f : { 1000.0, 10000.0, 16000.0, 20000.0 })
        for (double bias : { 0.0, 0.24 })
        {
            ExciterBand band;
            band.prepare (fs);
            band.shaper.setBias (bias);
            const double gain = exciterDriveGain (35.0);
            const auto tone = measure::sine (f, fs, 24000, 0.01);
            std::vector<double> residue;
            for (double x : tone)
                residue.push_back (band.residue (x, gain));
            const double atTone = measure::toneAmplitude (residue, f, fs, 12000) / 0.01;
            EXPECT_LT (measure::toDb (atTone), -60.0) << f << " Hz, bias " << bias;
        }
}

// The residue of a loud band is its harmonics: with bias 0 the third is there and the second is
// not; DC and the biased curve's offset never pass the DC blocker.
TEST (HarmonicExciter, ResidueHoldsHarmonicsButNoDc)
{
    const double fs = 48000.0, f = 1500.0; // 32 samples a period: whole periods in the window
    for (double bias : { 0.0, 0.3 })
    {
        ExciterBand band;
        band.prepare (fs);
        band.shaper.setBias (bias);
        auto tone = measure::sine (f, fs, 96000, 0.5);
        std::vector<double> residue;
        for (double x : tone)
            residue.push_back (band.residue (x + 0.2, exciterDriveGain (60.0)));
        const double second = measure::toneAmplitude (residue, 2 * f, fs, 48000);
        const double third = measure::toneAmplitude (residue, 3 * f, fs, 48000);
        double mean = 0.0;
        for (size_t i = 48000; i < residue.size(); ++i)
            mean += residue[i] / 48000.0;
        EXPECT_GT (third, 1.0e-3) << bias;
        EXPECT_LT (std::abs (mean), 1.0e-9) << bias;
        if (bias == 0.0)
        {
            EXPECT_GT (second, 1.0e-3) << "the input's offset tilts the curve as a bias does";
        }
    }

    // No offset and no bias: a symmetric curve, odd harmonics only.
    ExciterBand band;
    band.prepare (fs);
    auto tone = measure::sine (f, fs, 96000, 0.5);
    std::vector<double> residue;
    for (double x : tone)
        residue.push_back (band.residue (x, exciterDriveGain (60.0)));
    const double second = measure::toneAmplitude (residue, 2 * f, fs, 48000);
    const double third = measure::toneAmplitude (residue, 3 * f, fs, 48000);
    EXPECT_LT (measure::toDb (second / third), -120.0);
}

// 0 at -60 dBFS and below, 20 at 0 dBFS, a third per dB between; never NaN.
TEST (HarmonicExciter, MeterReadsTheResiduePeak)
{
    const std::pair<double, double> cases[] = { { 1.0, 20.0 }, { 4.0, 24.01 }, { 0.001, 0.0 }, { 1.0e-5, 0.0 },
                                                { 0.0, 0.0 }, { 0.1, 13.33 } };
    for (const auto& [peak, reading] : cases)
        EXPECT_NEAR (exciterMeter (peak), reading, 0.005) << peak;
    EXPECT_EQ (exciterMeter (std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// Silence after prepare stays exactly silent through the block kernel whatever the bias: the
// shaper's midpoint of 0 is 0, so neither residue nor DC blocker ever leave 0.
TEST (HarmonicExciter, SilenceStaysExactlySilent)
{
    for (double bias : { 0.0, 0.3, 0.6 })
    {
        HarmonicExciter exciter;
        exciter.prepare (48000.0);
        exciter.setBias (bias);
        std::vector<double> zeros (1000, 0.0), out[2] = { std::vector<double> (1000, 1.0), std::vector<double> (1000, 1.0) };
        const double* bands[2][4] = { { zeros.data(), zeros.data(), zeros.data(), zeros.data() },
                                      { zeros.data(), zeros.data(), zeros.data(), zeros.data() } };
        double* outputs[2] = { out[0].data(), out[1].data() };
        std::array<double, 4> peaks {};
        exciter.process (bands, outputs, 2, 1000, HarmonicExciter::Settings::fromDrive ({ 100.0, 50.0, 30.0, 100.0 }), peaks);
        for (const auto& channel : out)
            for (double v : channel)
                ASSERT_EQ (v, 0.0) << "bias " << bias;
        for (double p : peaks)
            EXPECT_EQ (p, 0.0) << "bias " << bias;
    }
}
