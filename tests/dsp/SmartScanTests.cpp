#include "AudioMeasure.h"
#include "dsp/SmartScanAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace mavelo;

namespace
{
constexpr double fs = 48000.0;
constexpr int sixSeconds = 6 * 48000;

SmartScanResult analyse (const std::vector<float>& left, const std::vector<float>& right, double rate = fs)
{
    return analyseCapture (left.data(), right.data(), (int) left.size(), rate);
}

void expectDefaults (const SmartScanResult& r)
{
    const SmartScanResult d;
    EXPECT_FALSE (r.valid);
    for (double b : r.bands)
        EXPECT_EQ (b, 0.0);
    EXPECT_EQ (r.seconds, d.seconds);
    EXPECT_EQ (r.levelDb, -100.0);
    EXPECT_EQ (r.p10Db, -100.0);
    EXPECT_EQ (r.p50Db, -100.0);
    EXPECT_EQ (r.p95Db, -100.0);
    EXPECT_EQ (r.noiseDb, -100.0);
    EXPECT_EQ (r.crestDb, 12.0);
    EXPECT_EQ (r.correlation, 1.0);
    EXPECT_EQ (r.sideMidDb, -60.0);
    EXPECT_EQ (r.sibilanceDb, -100.0);
    EXPECT_EQ (r.sibilanceHz, 6390.0);
}

bool isSibilanceCentre (double hz)
{
    for (double c : { 5096.6, 5885.5, 6796.4, 7848.4 })
        if (std::abs (hz - c) < 0.1)
            return true;
    return false;
}
} // namespace

TEST (SmartScanAnalysis, FullScaleSine)
{
    const auto tone = measure::toFloat (measure::sine (1000.0, fs, sixSeconds));
    const auto r = analyse (tone, tone);

    ASSERT_TRUE (r.valid);
    EXPECT_DOUBLE_EQ (r.seconds, 6.0);
    EXPECT_NEAR (r.correlation, 1.0, 1e-9);
    EXPECT_NEAR (r.levelDb, -3.01, 0.01);
    EXPECT_NEAR (r.p10Db, -3.01, 0.01);
    EXPECT_NEAR (r.p50Db, -3.01, 0.01);
    EXPECT_NEAR (r.p95Db, -3.01, 0.01);
    EXPECT_NEAR (r.noiseDb, -6.02, 0.01);
    EXPECT_NEAR (r.crestDb, 3.01, 0.02);
    EXPECT_LT (r.sideMidDb, -250.0);
    EXPECT_TRUE (isSibilanceCentre (r.sibilanceHz)) << r.sibilanceHz;

    // The spectrum is scaled to the mean square of the mid signal, nearly all of it in
    // band 27 (973.9 to 1124.7 Hz).
    const double total = std::accumulate (r.bands.begin(), r.bands.end(), 0.0);
    EXPECT_NEAR (total, 0.5, 0.01);
    EXPECT_GT (r.bands[27], 0.99 * total);
    EXPECT_NEAR (smartScanBandEdge (27), 973.9, 0.05);
    EXPECT_NEAR (smartScanBandEdge (28), 1124.7, 0.05);
}

TEST (SmartScanAnalysis, StereoFigures)
{
    const auto left = measure::toFloat (measure::noise (sixSeconds, 0.5, 21));
    std::vector<float> right (left.size());

    // right = -0.9 left: the mid signal keeps a tenth of the level, so the gate still opens.
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -0.9f * left[i];
    auto r = analyse (left, right);
    ASSERT_TRUE (r.valid);
    EXPECT_NEAR (r.correlation, -1.0, 1e-6);
    EXPECT_NEAR (r.sideMidDb, 20.0 * std::log10 (19.0), 0.01);

    // An exact inversion cancels the mid signal: every frame is gated and the result invalid.
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i];
    expectDefaults (analyse (left, right));

    // Unrelated channels: correlation near 0 and equal side and mid energy.
    const auto other = measure::toFloat (measure::noise (sixSeconds, 0.5, 22));
    r = analyse (left, other);
    ASSERT_TRUE (r.valid);
    EXPECT_NEAR (r.correlation, 0.0, 0.01);
    EXPECT_NEAR (r.sideMidDb, 0.0, 0.1);
}

TEST (SmartScanAnalysis, InvalidCaptures)
{
    const auto silence = std::vector<float> ((size_t) sixSeconds, 0.0f);
    expectDefaults (analyse (silence, silence));

    const auto tone = measure::toFloat (measure::sine (1000.0, fs, 4095));
    expectDefaults (analyse (tone, tone));

    const auto longTone = measure::toFloat (measure::sine (1000.0, fs, 8192));
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        expectDefaults (analyse (longTone, longTone, rate));

    expectDefaults (analyseCapture (nullptr, longTone.data(), 8192, fs));
    expectDefaults (analyseCapture (longTone.data(), longTone.data(), -5, fs));

    // Quieter than the -70 dB gate.
    const auto faint = measure::toFloat (measure::sine (1000.0, fs, sixSeconds, 0.0003));
    expectDefaults (analyse (faint, faint));
}

TEST (SmartScanAnalysis, ShortestCaptureIsOneFrame)
{
    const auto tone = measure::toFloat (measure::sine (1000.0, fs, 4096, 0.5));
    const auto r = analyse (tone, tone);
    ASSERT_TRUE (r.valid);
    EXPECT_DOUBLE_EQ (r.seconds, 4096.0 / fs);
    // A single frame: every percentile is that frame, and the noise floor sits 3 dB below.
    EXPECT_DOUBLE_EQ (r.p10Db, r.p95Db);
    EXPECT_DOUBLE_EQ (r.levelDb, r.p50Db);
    EXPECT_NEAR (r.noiseDb, r.p10Db - 3.0, 1e-12);
    EXPECT_NEAR (r.levelDb, -9.03, 0.01);
}

TEST (SmartScanAnalysis, OneLoudSecondThenFiveSilent)
{
    auto left = measure::toFloat (measure::sine (1000.0, fs, sixSeconds));
    std::fill (left.begin() + 48000, left.end(), 0.0f);
    const auto r = analyse (left, left);

    ASSERT_TRUE (r.valid);
    EXPECT_DOUBLE_EQ (r.seconds, 6.0);
    // Only the frames touching the first second are active; the silent ones set the floor.
    EXPECT_NEAR (r.p95Db, -3.01, 0.01);
    EXPECT_NEAR (r.p50Db, -3.01, 0.01);
    EXPECT_LT (r.levelDb, -3.0);
    EXPECT_GT (r.levelDb, -3.5);
    EXPECT_DOUBLE_EQ (r.noiseDb, -240.0);
    // Band powers are means over the active frames, not over the whole capture.
    EXPECT_GT (r.bands[27], 0.4);
}

TEST (SmartScanAnalysis, SibilanceBand)
{
    // The band-pass sits at 6 kHz, or at 0.49 fs when that is lower: a tone there passes at 0 dB.
    struct Case { double rate, toneHz; };
    for (auto c : { Case { 48000.0, 6000.0 }, Case { 20000.0, 6000.0 }, Case { 8000.0, 3920.0 } })
    {
        const auto tone = measure::toFloat (measure::sine (c.toneHz, c.rate, 6 * (int) c.rate));
        const auto r = analyse (tone, tone, c.rate);
        ASSERT_TRUE (r.valid);
        EXPECT_NEAR (r.sibilanceDb, -3.01, 0.05) << c.rate;
    }
    // Away from the centre the band-pass attenuates.
    const auto low = measure::toFloat (measure::sine (1000.0, fs, sixSeconds));
    EXPECT_LT (analyse (low, low).sibilanceDb, -12.0);

    // Noise with a tone at the centre of one of the bands 38 to 41: that band stands out.
    for (double centre : { 5096.6, 5885.5, 6796.4, 7848.4 })
    {
        auto mix = measure::noise (sixSeconds, 0.1, 31);
        const auto tone = measure::sine (centre, fs, sixSeconds, 0.05);
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += tone[i];
        const auto m = measure::toFloat (mix);
        EXPECT_NEAR (analyse (m, m).sibilanceHz, centre, 0.1);
    }
}

TEST (SmartScanAnalysis, SibilanceIsReadFromTheBlockThatStartsMidFrame)
{
    // One frame of 4096 samples: its sibilance level is that of samples 2048 to 4095 alone.
    struct Case { int toneStart; double lowestDb, highestDb; };
    for (auto c : { Case { 2048, -9.2, -8.9 }, Case { 0, -240.0, -30.0 } })
    {
        auto mid = measure::sine (6000.0, fs, 4096, 0.5);
        std::fill (mid.begin(), mid.begin() + c.toneStart, 0.0);
        std::fill (mid.begin() + c.toneStart + 2048, mid.end(), 0.0);
        const auto m = measure::toFloat (mid);
        const auto r = analyse (m, m);
        ASSERT_TRUE (r.valid);
        EXPECT_GE (r.sibilanceDb, c.lowestDb) << "tone from " << c.toneStart;
        EXPECT_LE (r.sibilanceDb, c.highestDb) << "tone from " << c.toneStart;
    }
}

TEST (SmartScanAnalysis, PercentilesTakeTheTruncatedRank)
{
    // A staircase of 24 blocks of 2048 samples rising 4 dB per block from -100 dB: the 23
    // frames rise with it, the first seven stay below the gate and the other 16 are active.
    const int blocks = 24;
    std::vector<float> capture ((size_t) blocks * 2048);
    for (int b = 0; b < blocks; ++b)
        std::fill (capture.begin() + b * 2048, capture.begin() + (b + 1) * 2048,
                   (float) measure::fromDb (-100.0 + 4.0 * b));
    auto frameDb = [&] (int frame) {
        const double level = measure::rms (capture.data() + frame * 2048, 4096);
        return 10.0 * std::log10 (level * level + 1.0e-24);
    };
    ASSERT_LT (frameDb (6), -70.0);
    ASSERT_GT (frameDb (7), -70.0);

    const auto r = analyse (capture, capture);
    ASSERT_TRUE (r.valid);
    // Ranks (n - 1) q truncated: 1 of the 16 active frames, 7 and 14; 1 of all 23 frames.
    EXPECT_NEAR (r.p10Db, frameDb (8), 1e-6);
    EXPECT_NEAR (r.p50Db, frameDb (14), 1e-6);
    EXPECT_NEAR (r.p95Db, frameDb (21), 1e-6);
    EXPECT_NEAR (r.noiseDb, frameDb (1), 1e-6);

    double power = 0.0;
    for (int frame = 7; frame < 23; ++frame)
        power += std::pow (10.0, frameDb (frame) / 10.0);
    EXPECT_NEAR (r.levelDb, 10.0 * std::log10 (power / 16.0), 1e-6);
}

TEST (SmartScanAnalysis, OctaveBandReference)
{
    std::array<double, SmartScanResult::numBands> ones;
    ones.fill (1.0);
    EXPECT_NEAR (smartScanWindowPower (ones.data(), 1000.0 / std::sqrt (2.0), 1000.0 * std::sqrt (2.0)), 4.8165, 1e-4);
    for (double f : { 50.0, 1000.0, 2000.0 })
        EXPECT_NEAR (octaveBandReference (ones, f), 6.83, 0.005) << f;
    EXPECT_NEAR (octaveBandReference (ones, 4000.0), 3.83, 0.005);
    EXPECT_NEAR (octaveBandReference (ones.data(), 16000.0), 6.83 - 9.0, 0.005);

    // Power outside the five octaves does not move the reference; inside it does.
    auto bands = ones;
    bands[45] = 1000.0; // ~16 kHz
    EXPECT_NEAR (octaveBandReference (bands, 1000.0), 6.83, 0.005);
    bands[27] = 1000.0; // inside the 1 kHz octave
    EXPECT_GT (octaveBandReference (bands, 1000.0), 6.83 + 3.0);

    std::array<double, SmartScanResult::numBands> zeros {};
    EXPECT_DOUBLE_EQ (octaveBandReference (zeros, 1000.0), -240.0);
    EXPECT_DOUBLE_EQ (smartScanWindowPower (ones.data(), 2000.0, 1000.0), 0.0);
}
