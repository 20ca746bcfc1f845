// Ebrisk's spectral engine measured with audio at 48 kHz through processBlock (double buffers),
// and its frame state read back on direct calls.
#include "EbriskRig.h"

#include <cmath>
#include <limits>

namespace
{
using namespace mavelo::measure;
using mavelo::test::EbriskRig;
using mavelo::test::dbOf;

constexpr int N = 2048;     // frame at 48 kHz
constexpr int hop = N / 4;
// The Wiener gain of a bin whose print equals its power, at -6 dB sensitivity.
const double gainAtMinus6 = 1.0 - std::pow (10.0, -0.6);

bool allFiniteVector (const std::vector<double>& v)
{
    for (double x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}
} // namespace

TEST (EbriskDsp, ReductionZeroDelaysByOneFrameTimesTheOutputGain)
{
    EbriskRig rig;
    rig.set ("amount", 0.0f);
    rig.set ("out", -7.5f);
    const double gain = fromDb (-7.5);
    const auto inLeft = noise (6 * N + 123, 0.7, 3);
    const auto inRight = noise (6 * N + 123, 0.4, 4);
    auto left = inLeft, right = inRight;
    rig.run (left, right);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const auto& in = c == 0 ? inLeft : inRight;
        const auto& out = c == 0 ? left : right;
        for (int i = 0; i < hop; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0) << "no frame has run before sample " << i;
        EXPECT_LT (peak (out.data() + hop, (size_t) (N - hop)), 1.0e-15) << "the first frame's zeros";
        double worst = 0.0;
        for (size_t i = N; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - gain * in[i - N]));
        EXPECT_LT (worst, 1.0e-9);
    }
    EXPECT_EQ (rig.meter(), 0.0f);
}

// A steady tone is what this engine takes for noise: it ends at the floor gain, whatever the
// mode does to get there, and the meter shows the reduction.
TEST (EbriskDsp, SteadyToneSettlesAtMinusReduction)
{
    struct Case
    {
        const char* name;
        float mode;
        float sens;
        double seconds;
    };
    const Case cases[] = {
        { "LEARN, 0 dB, within a second", 1.0f, 0.0f, 1.0 },
        { "LEARN, 6 dB", 1.0f, 6.0f, 1.0 },
        { "ADAPT, 0 dB, after the print's rise", 0.0f, 0.0f, 6.0 },
        { "ADAPT, 12 dB", 0.0f, 12.0f, 6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EbriskRig rig;
        rig.set ("amount", 18.0f);
        rig.set ("mode", c.mode);
        rig.set ("sens", c.sens);
        const auto out = rig.run (rig.tone (c.seconds + 0.2, 0.3));
        const auto start = (size_t) (c.seconds * rig.sampleRate);
        EXPECT_NEAR (dbOf (toneAmplitude (out, EbriskRig::toneHz, rig.sampleRate, start) / 0.3), -18.0, 0.05);
        EXPECT_NEAR (rig.meter(), 18.0, 0.05);
    }
}

TEST (EbriskDsp, AtMinus6DbABinWhosePrintEqualsItsPowerKeepsThreeQuarters)
{
    EXPECT_NEAR (dbOf (gainAtMinus6), -2.51, 0.005);

    EbriskRig rig;
    rig.set ("amount", 18.0f);
    rig.set ("mode", 1.0f);
    rig.set ("sens", -6.0f);
    const auto out = rig.run (rig.tone (8.2, 0.3));
    EXPECT_NEAR (dbOf (toneAmplitude (out, EbriskRig::toneHz, rig.sampleRate, (size_t) (8.0 * rig.sampleRate)) / 0.3),
                 dbOf (gainAtMinus6), 0.05);
    EXPECT_NEAR (rig.meter(), -dbOf (gainAtMinus6), 0.05);
}

TEST (EbriskDsp, FirstFrameTargetsTheFloorOrThreeQuartersAtMinus6)
{
    for (float sens : { 0.0f, 3.0f, -6.0f })
    {
        SCOPED_TRACE ("sens " + std::to_string (sens));
        EbriskRig rig;
        rig.set ("amount", 20.0f);
        rig.set ("sens", sens);
        rig.frames (1, 0.3);
        ASSERT_FALSE (rig.fx.firstFrame);
        const double expected = sens < 0.0f ? gainAtMinus6 : fromDb (-20.0);
        for (size_t k = 0; k < rig.fx.targetGains.size(); ++k)
            ASSERT_NEAR (rig.fx.targetGains[k], expected, 1.0e-9) << "bin " << k;
    }
}

TEST (EbriskDsp, AdaptPrintRisesThreeDbPerSecondBelowThePower)
{
    EbriskRig rig;
    rig.set ("mode", 0.0f);
    constexpr int bin = 40;
    std::vector<double> print;
    rig.frames (60, 0.3, [&] (int) { print.push_back (rig.fx.noisePrint[bin]); });
    const double perFrameDb = 3.0 * hop / rig.sampleRate;
    EXPECT_NEAR (perFrameDb, 0.032, 0.0001);
    // From the fifth frame on the FIFO holds only the tone, whose smoothed power stays above
    // the climbing print.
    for (size_t f = 5; f < print.size(); ++f)
    {
        ASSERT_GT (rig.fx.smoothedPower[bin], print[f]);
        EXPECT_NEAR (10.0 * std::log10 (print[f] / print[f - 1]), perFrameDb, 1.0e-9) << "frame " << f;
    }
}

TEST (EbriskDsp, FreezeKeepsThePrintAndLearnMovesFivePercentPerFrame)
{
    EbriskRig rig;
    rig.set ("mode", 1.0f);
    rig.frames (900, 0.1); // LEARN has long converged on this level
    const auto settled = rig.fx.noisePrint;

    // Twice the amplitude: four times the power in every bin once the FIFO holds only it.
    rig.set ("mode", 2.0f);
    rig.frames (8, 0.2);
    for (size_t k = 0; k < settled.size(); ++k)
        ASSERT_EQ (rig.fx.noisePrint[k], settled[k]) << "FREEZE moved bin " << k;

    rig.set ("mode", 1.0f);
    rig.frames (12, 0.2, [&] (int f) {
        const double expected = 4.0 - 3.0 * std::pow (0.95, f + 1);
        for (size_t k : { (size_t) 0, (size_t) 40, (size_t) 41, (size_t) 300, (size_t) 1024 })
            ASSERT_NEAR (rig.fx.noisePrint[k] / settled[k], expected, 1.0e-7) << "bin " << k << ", frame " << f;
    });
}

// With every bin's target equal, the meter reads the gain every bin has.
TEST (EbriskDsp, FallingGainsFollowSmoothingRisingGainsMoveHalfway)
{
    for (float smooth : { 0.0f, 50.0f, 100.0f })
    {
        SCOPED_TRACE ("smooth " + std::to_string (smooth));
        EbriskRig rig;
        rig.set ("amount", 30.0f);
        rig.set ("mode", 1.0f);
        rig.set ("smooth", smooth);
        rig.set ("sens", -6.0f);
        rig.frames (900, 0.3);
        ASSERT_NEAR (rig.meter(), -dbOf (gainAtMinus6), 1.0e-4);

        const double floorGain = fromDb (-30.0);
        const double memory = 0.9 * smooth / 100.0;
        double h = gainAtMinus6;
        rig.set ("sens", 6.0f); // every target falls to the floor
        rig.frames (10, 0.3, [&] (int f) {
            h = memory * h + (1.0 - memory) * floorGain;
            EXPECT_NEAR (rig.meter(), -dbOf (h), 1.0e-3) << "falling, frame " << f;
        });
        if (smooth == 0.0f)
        {
            EXPECT_NEAR (rig.meter(), 30.0, 1.0e-3) << "the fall takes the target at once";
        }

        rig.set ("sens", -6.0f); // back up: half-way per frame at any smoothing
        rig.frames (6, 0.3, [&] (int f) {
            h = 0.5 * h + 0.5 * gainAtMinus6;
            EXPECT_NEAR (rig.meter(), -dbOf (h), 1.0e-3) << "rising, frame " << f;
        });
    }
}

// One print and one set of gains for both channels: a tone arriving on the right opens the
// gains of the steady tone on the left, and from then on the right output is the left one
// scaled, as the right input is.
TEST (EbriskDsp, BothChannelsGetTheSameGains)
{
    EbriskRig rig;
    rig.set ("amount", 24.0f);
    rig.set ("mode", 1.0f);
    const int joins = (int) (3.0 * rig.sampleRate);
    const int total = joins + (int) (1.0 * rig.sampleRate);
    auto left = sine (EbriskRig::toneHz, rig.sampleRate, total, 0.1);
    std::vector<double> right (left.size(), 0.0);
    for (int i = joins; i < total; ++i)
        right[(size_t) i] = 4.0 * left[(size_t) i];
    rig.run (left, right);

    // Output n comes from the frames of the N samples up to n, which see inputs back to n - 2N.
    const auto window = (size_t) (0.05 * rig.sampleRate);
    const auto before = (size_t) joins - window; // no frame behind it has heard the right tone
    const auto opened = (size_t) joins + N;      // the frames behind it hear the right tone arrive
    const auto after = (size_t) joins + 2 * N;   // every frame behind it has both tones throughout
    const double levelBefore = toneAmplitude (left.data() + before, window, EbriskRig::toneHz, rig.sampleRate);
    const double levelOpened = toneAmplitude (left.data() + opened, window, EbriskRig::toneHz, rig.sampleRate);
    EXPECT_NEAR (dbOf (levelBefore / 0.1), -24.0, 0.1) << "the lone steady tone is held at the floor";
    EXPECT_GT (dbOf (levelOpened / levelBefore), 6.0) << "the right channel's tone opened the left's gains";

    double worst = 0.0;
    for (size_t i = after; i < left.size(); ++i)
        worst = std::max (worst, std::abs (right[i] - 4.0 * left[i]));
    EXPECT_LT (worst, 1.0e-12);
}

TEST (EbriskDsp, CurveDrawsThePrintAmplitudeAtItsBins)
{
    EbriskRig rig;
    EXPECT_FALSE (rig.fx.displayCurveReady.load());
    rig.set ("mode", 1.0f);
    rig.frames (900, 0.5);
    ASSERT_TRUE (rig.fx.displayCurveReady.load());
    // Point 71 (951 Hz) reads bin 40, where the tone of amplitude 0.5 lies.
    EXPECT_NEAR (rig.fx.displayCurve[71].load(), dbOf (0.5), 0.05);

    // A print with a different value in every bin shows which bin each point reads.
    rig.set ("mode", 2.0f);
    for (size_t k = 0; k < rig.fx.noisePrint.size(); ++k)
        rig.fx.noisePrint[k] = 1.0e-6 * (double) (k + 1);
    rig.frames (1, 0.5);
    auto pointOfBin = [] (int k) { return (float) (10.0 * std::log10 (std::pow (2.0 / (N * 0.6366), 2) * 1.0e-6 * (k + 1))); };
    for (int j : { 0, 1, 2 })
        EXPECT_NEAR (rig.fx.displayCurve[j].load(), pointOfBin (0), 1.0e-4) << "point " << j << " reads the DC bin";
    EXPECT_NEAR (rig.fx.displayCurve[127].load(), pointOfBin (853), 1.0e-4);
    EXPECT_GT (std::abs (rig.fx.displayCurve[127].load() - pointOfBin (852)), 1.0e-3);
    EXPECT_GT (std::abs (rig.fx.displayCurve[127].load() - pointOfBin (854)), 1.0e-3);
}

TEST (EbriskDsp, PrintAtItsFloorDrawsAtMinus240AndTheFlagRisesWithTheFirstFrame)
{
    EbriskRig rig;
    std::vector<double> silence (hop - 1, 0.0);
    rig.run (silence);
    EXPECT_FALSE (rig.fx.displayCurveReady.load()) << "no frame yet";
    std::vector<double> one (1, 0.0);
    rig.run (one);
    EXPECT_TRUE (rig.fx.displayCurveReady.load());
    rig.run (std::vector<double> (48000, 0.0));
    for (int j = 0; j < mavelo::MaveloProcessor::displayCurveSize; ++j)
        ASSERT_EQ (rig.fx.displayCurve[j].load(), -240.0f) << "point " << j;
}

TEST (EbriskDsp, PrepareChoosesTheFrameByRateAndStartsAfresh)
{
    struct Case
    {
        double rate;
        int order;
    };
    for (const auto& c : { Case { 44100.0, 11 }, Case { 50000.0, 11 }, Case { 50001.0, 12 }, Case { 96000.0, 12 },
                           Case { 100000.0, 12 }, Case { 192000.0, 13 } })
    {
        SCOPED_TRACE (c.rate);
        EbriskRig rig (c.rate);
        const int n = 1 << c.order;
        EXPECT_EQ (rig.fx.fftSize, n);
        EXPECT_EQ (rig.fx.hopSize, n / 4);
        EXPECT_EQ (rig.fx.getLatencySamples(), n);
        EXPECT_EQ (rig.fx.fft.getSize(), n);
        ASSERT_EQ (rig.fx.noisePrint.size(), (size_t) (n / 2 + 1));
        EXPECT_EQ (rig.fx.window[0], 0.0);
        EXPECT_EQ (rig.fx.window[(size_t) n / 2], 1.0);

        // A frame's delay at this rate: an impulse comes out exactly n samples later.
        rig.set ("amount", 0.0f);
        rig.prepare (c.rate);
        auto out = rig.run (impulse (2 * n, 1.0, 100));
        EXPECT_NEAR (out[(size_t) (n + 100)], 1.0, 1.0e-9);
        out[(size_t) (n + 100)] = 0.0;
        EXPECT_LT (peak (out), 1.0e-12);
    }
}

// --- mended faults --------------------------------------------------------------------------

TEST (EbriskDsp, BeforePrepareTheAudioIsLeftAlone)
{
    mavelo::Ebrisk fx;
    auto left = noise (700, 0.5, 1), right = noise (700, 0.5, 2);
    const auto l0 = left, r0 = right;
    double* channels[2] = { left.data(), right.data() };
    fx.process (channels, 2, 700);
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
    EXPECT_FALSE (fx.displayCurveReady.load());
}

TEST (EbriskDsp, FramesWithoutChannelsHearNothingAndStayFinite)
{
    EbriskRig rig;
    rig.frames (100, 0.3);
    std::vector<double> unused (4 * hop, 0.0);
    double* channels[2] = { unused.data(), unused.data() };
    const int posBefore = rig.fx.fifoPos;
    const double powerBefore = rig.fx.smoothedPower[40];
    rig.fx.process (channels, 0, 4 * hop + 7);
    EXPECT_EQ (rig.fx.fifoPos, (posBefore + 4 * hop + 7) % N) << "position and frames advance";
    EXPECT_TRUE (allFiniteVector (rig.fx.smoothedPower));
    EXPECT_TRUE (allFiniteVector (rig.fx.noisePrint));
    EXPECT_NEAR (rig.fx.smoothedPower[40] / powerBefore, std::pow (0.7, 4), 1.0e-12) << "four frames of zero power";
    EXPECT_TRUE (std::isfinite (rig.meter()));

    // The engine plays on afterwards.
    const auto out = rig.run (rig.tone (0.5, 0.3));
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (peak (out), 0.01);
}

// A double host can hand over samples whose spectrum overflows |X|^2. The estimates must not
// take that power in; the bins keep their estimates and the sound comes back.
TEST (EbriskDsp, OverflowingPowerStaysOutOfTheEstimates)
{
    EbriskRig rig;
    rig.set ("amount", 30.0f);
    rig.run (noise ((int) (3.0 * rig.sampleRate), 0.01, 8));
    std::vector<double> burst (300);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = (i % 2 ? -1.0e300 : 1.0e300);
    rig.run (burst);
    rig.run (std::vector<double> (3 * N, 0.0)); // the burst leaves the FIFO
    EXPECT_TRUE (allFiniteVector (rig.fx.smoothedPower));
    EXPECT_TRUE (allFiniteVector (rig.fx.noisePrint));

    // A tone over the bed afterwards is far above the print: it passes nearly untouched.
    auto signal = noise ((int) (1.0 * rig.sampleRate), 0.01, 9);
    const auto toneIn = rig.tone (1.0, 0.3);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += toneIn[i];
    const auto out = rig.run (signal);
    EXPECT_TRUE (allFinite (out));
    EXPECT_NEAR (dbOf (toneAmplitude (out, EbriskRig::toneHz, rig.sampleRate, (size_t) (0.3 * rig.sampleRate)) / 0.3),
                 0.0, 1.0);
}

// Digital silence keeps the first-frame flag, so the print starts from the first sound rather
// than climbing from the floor.
TEST (EbriskDsp, SilentLeadInLeavesThePrintToTheFirstSound)
{
    EbriskRig rig;
    rig.run (std::vector<double> (188 * hop, 0.0));
    EXPECT_TRUE (rig.fx.firstFrame);
    EXPECT_EQ (rig.fx.noisePrint[40], 1.0e-20);
    rig.frames (1, 0.3);
    EXPECT_FALSE (rig.fx.firstFrame);

    EbriskRig fresh;
    fresh.frames (1, 0.3);
    EXPECT_EQ (rig.fx.noisePrint, fresh.fx.noisePrint) << "the same print as a tone from the start";
    EXPECT_EQ (rig.fx.smoothedPower, fresh.fx.smoothedPower);
}

// Host blocks of any length, beyond the prepared maximum too (the frame cuts those into
// chunks), switched between processing and the host's bypass mid-frame: with nothing reduced
// the output is the input one frame late throughout, through every switch and its crossfade,
// in both layouts.
TEST (EbriskDsp, BypassKeepsTheFrameOfLatencyInBlocksOfAnyLength)
{
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channel(s)");
        EbriskRig rig;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (rig.plugin.setBusesLayout ({ { set }, { set } }));
        rig.prepare (48000.0, 512);
        rig.set ("amount", 0.0f);
        ASSERT_EQ (rig.plugin.getLatencySamples(), N);

        const int total = 60000;
        juce::AudioBuffer<double> in (channels, total);
        for (int c = 0; c < channels; ++c)
        {
            const auto v = noise (total, c == 0 ? 0.7 : 0.4, (std::uint32_t) (5 + c));
            std::copy (v.begin(), v.end(), in.getWritePointer (c));
        }
        juce::AudioBuffer<double> out;
        out.makeCopyOf (in);

        const int lengths[] = { 1, 37, 512, 513, 2000, 4097, 300, 64 };
        juce::MidiBuffer midi;
        int switches = 0;
        bool wasBypassed = false;
        for (int pos = 0, k = 0; pos < total; ++k)
        {
            const int len = std::min (lengths[k % 8], total - pos);
            const bool bypassed = k % 3 == 1 || k % 7 == 5;
            juce::AudioBuffer<double> view (out.getArrayOfWritePointers(), channels, pos, len);
            if (bypassed)
                rig.plugin.processBlockBypassed (view, midi);
            else
                rig.plugin.processBlock (view, midi);
            switches += bypassed != wasBypassed;
            wasBypassed = bypassed;
            pos += len;
        }
        ASSERT_GT (switches, 20);

        for (int c = 0; c < channels; ++c)
        {
            double worst = 0.0;
            for (int i = 0; i < total; ++i)
                worst = std::max (worst, std::abs (out.getSample (c, i) - (i >= N ? in.getSample (c, i - N) : 0.0)));
            EXPECT_LT (worst, 1.0e-9) << "channel " << c;
        }
    }
}
