// The harmonic enhancer's signal path, judged by measured audio.
#include <gtest/gtest.h>

#include "AudioMeasure.h"
#include "CrossoverChecks.h"
#include "QuenzelRig.h"

#include <cmath>
#include <complex>

using mavelo::test::CrossoverCase;
using mavelo::test::QuenzelRig;
namespace measure = mavelo::measure;

namespace
{
const CrossoverCase crossoverCases[] = {
    { 48000.0, 396, 639, 963, 396, 639, 963 },
    { 44100.0, 90, 396, 3000, 90, 396, 3000 },
    { 48000.0, 2000, 80, 150, 2000, 2520, 3175.2 }, // spaced upwards from x1
    { 96000.0, 400, 420, 430, 400, 504, 635.04 },
    { 32000.0, 2000, 5000, 16000, 2000, 5000, 14400 }, // the top crossover held at 0.45 fs
};

// Response of one section designed by a law, at f.
std::complex<double> sectionResponse (const mavelo::BiquadCoefficients& c, double f, double fs)
{
    const auto z1 = std::polar (1.0, -2.0 * measure::pi * f / fs);
    return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
}

// The four bands' transfer functions from the design laws: two Butterworth sections per side of
// each split, and the all-pass of the split a half does not take.
std::array<std::complex<double>, 4> bandResponses (double f, double fs, double f1, double f2, double f3)
{
    const double q = mavelo::butterworthQ;
    const auto lp = [&] (double fc) { auto h = sectionResponse (mavelo::lowPass (fc, q, fs), f, fs); return h * h; };
    const auto hp = [&] (double fc) { auto h = sectionResponse (mavelo::highPass (fc, q, fs), f, fs); return h * h; };
    const auto ap = [&] (double fc) { return sectionResponse (mavelo::allPass (fc, q, fs), f, fs); };
    const auto low = lp (f2) * ap (f3), high = hp (f2) * ap (f1);
    return { low * lp (f1), low * hp (f1), high * lp (f3), high * hp (f3) };
}
} // namespace

// Zevo 0 everywhere: the bands sum to the crossover's all-pass, flat whatever the crossovers.
TEST (QuenzelDsp, ZevoZeroIsTheCrossoverAllPassSum)
{
    for (const auto& c : crossoverCases)
    {
        SCOPED_TRACE (testing::Message() << c.x1 << ", " << c.x2 << ", " << c.x3 << " Hz at " << c.sampleRate);
        QuenzelRig rig;
        rig.dry();
        mavelo::test::expectFlatCrossoverSum (rig, c);
    }
}

// Zevo 0 with band levels: a tone's gain is the band responses, each times its level, summed.
TEST (QuenzelDsp, LevelsScaleTheBandResponses)
{
    const double levels[4] = { -6.0, 3.0, -2.5, 5.0 }, outDb = 1.5;
    for (const auto& c : { crossoverCases[0], crossoverCases[2] })
    {
        QuenzelRig rig;
        rig.dry();
        rig.set ({ { "x1", c.x1 }, { "x2", c.x2 }, { "x3", c.x3 }, { "l1", (float) levels[0] }, { "l2", (float) levels[1] },
                   { "l3", (float) levels[2] }, { "l4", (float) levels[3] }, { "out", (float) outDb } });
        for (double f : { 40.0, 300.0, 396.0, 700.0, 1000.0, 2000.0, 2520.0, 3000.0, 8000.0, 19000.0 })
        {
            rig.prepare (c.sampleRate);
            const auto h = bandResponses (f, c.sampleRate, c.f1, c.f2, c.f3);
            std::complex<double> sum;
            for (int k = 0; k < 4; ++k)
                sum += h[(size_t) k] * measure::fromDb (levels[k]);
            const double expected = measure::toDb (std::abs (sum)) + outDb;

            const int settle = 9600, count = 9600;
            const auto out = rig.run (measure::sine (f, c.sampleRate, settle + count, 0.25));
            const double got = measure::toDb (measure::toneAmplitude (out, f, c.sampleRate, settle) / 0.25);
            EXPECT_NEAR (got, expected, 0.02) << f << " Hz, crossovers " << c.x1 << ", " << c.x2 << ", " << c.x3;
        }
    }
}

// DC passes through band 1 alone, at band 1's level, however hard the bands are driven: the
// residue's constant part is blocked, so no offset is mixed back.
TEST (QuenzelDsp, DcPassesAtTheLowBandLevel)
{
    for (auto [drive, character] : { std::pair { 0.0f, 0.0f }, std::pair { 30.0f, 40.0f }, std::pair { 100.0f, 100.0f },
                                     std::pair { 70.0f, 0.0f } })
        for (double dc : { 0.25, -0.8 })
        {
            QuenzelRig rig;
            rig.set ({ { "d1", drive }, { "d2", drive }, { "d3", drive }, { "d4", drive }, { "char", character },
                       { "l1", -4.0f }, { "l2", 6.0f }, { "l3", 6.0f }, { "l4", 6.0f } });
            rig.prepare (48000.0);
            const auto out = rig.run (measure::dc (dc, 96000));
            EXPECT_NEAR (out.back(), dc * measure::fromDb (-4.0), 1e-6) << "drive " << drive << ", character " << character;
        }
}

namespace
{
// Amplitudes of a tone's first three harmonics at the output, over the second half-second.
std::array<double, 3> harmonics (QuenzelRig& rig, double f, double amplitude)
{
    rig.prepare (48000.0);
    const auto out = rig.run (measure::sine (f, 48000.0, 48000, amplitude));
    return { measure::toneAmplitude (out, f, 48000.0, 24000), measure::toneAmplitude (out, 2 * f, 48000.0, 24000),
             measure::toneAmplitude (out, 3 * f, 48000.0, 24000) };
}
} // namespace

// A symmetric curve makes odd harmonics only; the bias tilts it and even ones appear.
TEST (QuenzelDsp, CharacterZeroGivesOddHarmonicsOnly)
{
    QuenzelRig rig;
    rig.set ({ { "char", 0.0f }, { "d4", 60.0f } });
    const auto odd = harmonics (rig, 3000.0, 0.5); // 16 samples a period: whole periods measured
    EXPECT_GT (measure::toDb (odd[2] / odd[0]), -50.0) << "the third is there";
    EXPECT_LT (measure::toDb (odd[1] / odd[2]), -120.0) << "the second is not";

    rig.set ("char", 40.0f);
    const auto even = harmonics (rig, 3000.0, 0.5);
    EXPECT_GT (measure::toDb (even[1] / even[0]), -50.0) << "the bias adds the second";
}

// At the defaults quiet tones pass as the crossover passes them (flat), high ones too; louder
// ones gain harmonics, and the band's residue meter rises with level and drive.
TEST (QuenzelDsp, QuietTonesPassLoudOnesGainHarmonics)
{
    for (double f : { 1000.0, 10000.0, 16000.0 })
    {
        QuenzelRig rig;
        rig.prepare (48000.0);
        const double a = measure::fromDb (-40.0);
        const auto out = rig.run (measure::sine (f, 48000.0, 24000, a));
        EXPECT_NEAR (measure::toDb (measure::toneAmplitude (out, f, 48000.0, 12000) / a), 0.0, 0.02) << f << " Hz";
    }

    QuenzelRig rig;
    const auto loud = harmonics (rig, 2000.0, 0.5);
    EXPECT_GT (measure::toDb (loud[2] / loud[0]), -45.0);

    const auto meterAt = [] (float drive, double levelDb) {
        QuenzelRig r;
        r.set ("d4", drive);
        r.prepare (48000.0);
        r.run (measure::sine (5000.0, 48000.0, 9600, measure::fromDb (levelDb)));
        return r.meter (3);
    };
    EXPECT_LT (meterAt (35, -30), meterAt (35, -15));
    EXPECT_LT (meterAt (35, -15), meterAt (35, -3));
    EXPECT_LT (meterAt (10, -15), meterAt (35, -15));
    EXPECT_LT (meterAt (35, -15), meterAt (90, -15));
    EXPECT_GT (meterAt (35, -3), 0.0f);
}

// The meter of a band is (20 log10 (peak) + 60) / 3 of its residue's peak over the last call,
// measured here as the difference its mix makes to the output.
TEST (QuenzelDsp, MeterReadsTheMeasuredResiduePeak)
{
    QuenzelRig wet, dry;
    wet.set ({ { "d1", 0.0f }, { "d2", 0.0f }, { "d3", 0.0f }, { "d4", 50.0f } });
    dry.dry();
    for (auto* r : { &wet, &dry })
        r->prepare (48000.0);
    const auto input = measure::sine (4000.0, 48000.0, 4096, 0.3);
    const auto a = wet.run (input), b = dry.run (input);

    double peak = 0.0;
    for (size_t i = a.size() - 512; i < a.size(); ++i)
        peak = std::max (peak, std::abs (a[i] - b[i]) / 0.75); // mix 1.5 x 50 %
    ASSERT_GT (peak, 1.0e-3);
    EXPECT_NEAR (wet.meter (3), (20.0 * std::log10 (peak) + 60.0) / 3.0, 1e-3);

    // A saturator at Zevo 0 still runs at 0 dB of drive and shows its residue.
    QuenzelRig low;
    low.dry();
    low.prepare (48000.0);
    low.run (measure::sine (60.0, 48000.0, 9600, 0.9));
    EXPECT_GT (low.meter (0), 5.0f);
    EXPECT_EQ (low.meter (3), 0.0f) << "no tone in the top band";
}

// After prepare silence stays silence with four zero meters; an empty call publishes zeros.
TEST (QuenzelDsp, SilenceAndEmptyCalls)
{
    QuenzelRig rig;
    rig.set ({ { "char", 100.0f }, { "d1", 100.0f }, { "d4", 100.0f } });
    rig.prepare (48000.0);
    rig.run (measure::noise (4096, 0.8, 3));
    ASSERT_GT (rig.meter (3), 10.0f);

    rig.prepare (48000.0);
    const auto out = rig.run (std::vector<double> (4096, 0.0));
    for (double v : out)
        ASSERT_EQ (v, 0.0);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (rig.meter (m), 0.0f) << m;

    rig.run (measure::noise (1024, 0.8, 4));
    ASSERT_GT (rig.meter (3), 10.0f);
    double left = 0.0, right = 0.0;
    double* channels[2] = { &left, &right };
    rig.q.process (channels, 2, 0);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (rig.meter (m), 0.0f) << m;
}

// A block of one channel runs channel 0 alone: channel 1 goes on later as if the block had not
// been, i.e. as a one-channel run of its own samples does.
TEST (QuenzelDsp, OneChannelBlockLeavesTheSecondChannelAlone)
{
    const int n = 700;
    const auto a1 = measure::noise (n, 0.6, 1), a2 = measure::noise (n, 0.6, 2), a3 = measure::noise (n, 0.6, 3);
    const auto b1 = measure::sine (5000.0, 48000.0, n, 0.7), b3 = measure::noise (n, 0.9, 5);

    QuenzelRig stereo, mono;
    stereo.set ({ { "d4", 80.0f }, { "d2", 60.0f } });
    mono.set ({ { "d4", 80.0f }, { "d2", 60.0f } });
    stereo.prepare (48000.0, n);
    mono.prepare (48000.0, n);

    const auto call = [] (mavelo::Quenzel& q, std::vector<double> l, std::vector<double> r, int numChannels) {
        double* ch[2] = { l.data(), r.data() };
        q.process (ch, numChannels, (int) l.size());
        return std::pair { l, r };
    };
    call (stereo.q, a1, b1, 2);
    call (stereo.q, a2, std::vector<double> (n, 0.25), 1);
    const auto right = call (stereo.q, a3, b3, 2).second;

    call (mono.q, b1, {}, 1);
    const auto expected = call (mono.q, b3, {}, 1).first;
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (right[(size_t) i], expected[(size_t) i], 1e-12) << i;
}
