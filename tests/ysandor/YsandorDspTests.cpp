// Ysandor's de-essing measured with audio at 48 kHz through processBlock (double buffers), plus
// the gain law, the envelope times and the response curve on direct calls.
#include "AudioMeasure.h"
#include "ProcessInBlocks.h"
#include "Ysandor.h"

#include <gtest/gtest.h>

namespace
{
using namespace mavelo::measure;
using mavelo::DeEsser;

constexpr double fs = 48000.0;

struct YsandorRig
{
    explicit YsandorRig (int blockSize = 512) : block (blockSize) { plugin.prepareToPlay (fs, blockSize); }

    void set (const char* id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The same signal on both channels; returns the left output (both are the same).
    std::vector<double> run (std::vector<double> signal)
    {
        return run (std::move (signal), [] (size_t) {});
    }

    template <typename OnBlock>
    std::vector<double> run (std::vector<double> signal, OnBlock&& onBlock)
    {
        auto right = signal;
        mavelo::test::processInBlocks (plugin, signal, right, block, onBlock);
        EXPECT_EQ (signal, right) << "both channels see the same signal";
        return signal;
    }

    float meter() const { return plugin.displayValues[0].load(); }

    mavelo::Ysandor plugin;
    int block;
};

std::vector<double> operator+ (std::vector<double> a, const std::vector<double>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Level in dB of the tone at f in out, relative to its input amplitude, from sample `from`.
double toneDb (const std::vector<double>& out, double f, double amplitude, size_t from)
{
    return toDb (toneAmplitude (out, f, fs, from) / amplitude);
}

constexpr int settle = 14400; // 0.3 s: the envelope and the split have long settled
} // namespace

// With no range nothing is reduced: "WIDE" passes the input times the output gain bit for bit,
// "SPLIT" the Linkwitz-Riley sum, which is the Butterworth all-pass at frequency / 1.45.
TEST (YsandorDsp, RangeZeroReducesNothing)
{
    const auto input = noise (9600, 0.9, 7) + sine (6390.0, fs, 9600, 0.5);
    {
        YsandorRig rig;
        rig.set ("range", 0.0f);
        rig.set ("thr", -60.0f);
        rig.set ("mode", 1.0f);
        rig.set ("out", 6.0f);
        const auto out = rig.run (input);
        const double outputGain = std::pow (10.0, 0.05 * 6.0);
        int differing = 0;
        for (size_t i = 0; i < input.size(); ++i)
            differing += out[i] != input[i] * outputGain;
        EXPECT_EQ (differing, 0);
        EXPECT_EQ (rig.meter(), 0.0f);
    }
    for (float freq : { 6390.0f, 4500.0f, 8000.0f })
    {
        SCOPED_TRACE ("freq " + std::to_string (freq));
        YsandorRig rig;
        rig.set ("range", 0.0f);
        rig.set ("thr", -60.0f);
        rig.set ("freq", freq);
        const auto out = rig.run (input);
        mavelo::Biquad allPass;
        allPass.setCoefficients (mavelo::allPass (freq / 1.45, mavelo::butterworthQ, fs));
        double worst = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - allPass.process (input[i])));
        EXPECT_LT (worst, 1.0e-12);
        EXPECT_EQ (rig.meter(), 0.0f);
    }
    // The default split at 4406.9 Hz: flat, and a tone at the split comes out inverted.
    for (double f : { 200.0, 4406.9, 15000.0 })
    {
        YsandorRig rig;
        rig.set ("range", 0.0f);
        const auto in = sine (f, fs, settle + 4800, 0.5);
        const auto out = rig.run (in);
        EXPECT_NEAR (toneDb (out, f, 0.5, settle), 0.0, 1.0e-3) << f << " Hz";
        if (f == 4406.9)
        {
            double inOut = 0.0, inIn = 0.0;
            for (size_t i = settle; i < in.size(); ++i)
            {
                inOut += in[i] * out[i];
                inIn += in[i] * in[i];
            }
            EXPECT_NEAR (inOut / inIn, -1.0, 1.0e-3) << "the all-pass turns the phase by 180 degrees at the split";
        }
    }
}

// A loud tone at the detector frequency holds the reduction at its cap: the whole signal down
// by the range in "WIDE"; in "SPLIT" the gain at f is |LP4 (f) + g HP4 (f)| with
// g = 10^(-range / 20), measured against the crossover blocks fed the same signal.
TEST (YsandorDsp, LoudToneHoldsTheCappedReduction)
{
    struct Case { bool wide; float freq, range; double toneDb, quietDb; };
    for (const auto& c : { Case { true, 6390, 10, -10.0, -10.0 }, Case { true, 5000, 24, -24.0, -24.0 },
                           Case { false, 6390, 10, -7.34, -0.01 }, Case { false, 8000, 20, NAN, NAN },
                           Case { false, 4500, 4, NAN, NAN } })
    {
        SCOPED_TRACE (std::string (c.wide ? "WIDE" : "SPLIT") + " freq " + std::to_string (c.freq) + " range "
                      + std::to_string (c.range));
        YsandorRig rig;
        rig.set ("mode", c.wide ? 1.0f : 0.0f);
        rig.set ("freq", c.freq);
        rig.set ("range", c.range);
        rig.set ("thr", -60.0f); // the tone lies 54 dB above: every range is reached
        const int n = settle + 9600;
        const auto in = sine (c.freq, fs, n, 0.5) + sine (1000.0, fs, n, 0.002);
        const auto out = rig.run (in);
        EXPECT_NEAR (rig.meter(), c.range, 1.0e-4);

        double expectTone = c.toneDb, expectQuiet = c.quietDb;
        if (! c.wide)
        {
            mavelo::LinkwitzRileySplit split;
            split.setFrequency (c.freq / 1.45, fs);
            const double g = std::pow (10.0, -c.range / 20.0);
            std::vector<double> reference (in.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                const auto [low, high] = split.process (in[i]);
                reference[i] = low + g * high;
            }
            const double refTone = toneDb (reference, c.freq, 0.5, settle);
            const double refQuiet = toneDb (reference, 1000.0, 0.002, settle);
            if (! std::isnan (c.toneDb)) // the figures worked out by hand
            {
                EXPECT_NEAR (refTone, c.toneDb, 0.01);
                EXPECT_NEAR (refQuiet, c.quietDb, 0.01);
            }
            expectTone = refTone;
            expectQuiet = refQuiet;
        }
        EXPECT_NEAR (toneDb (out, c.freq, 0.5, settle), expectTone, 0.02);
        EXPECT_NEAR (toneDb (out, 1000.0, 0.002, settle), expectQuiet, 0.02);
    }
}

TEST (YsandorDsp, StaticLawOnDirectCalls)
{
    struct Case { double envDb, thresholdDb, rangeDb, reductionDb; };
    for (const auto& c : { Case { -26, -30, 10, 3 }, Case { -10, -30, 10, 10 }, Case { -10, -30, 24, 15 },
                           Case { -30, -30, 10, 0 }, Case { -45, -30, 10, 0 }, Case { -50, -60, 0, 0 },
                           Case { -300, -60, 24, 0 } })
        EXPECT_NEAR (DeEsser::reductionDb (fromDb (c.envDb), c.thresholdDb, c.rangeDb), c.reductionDb, 1.0e-9)
            << "envelope " << c.envDb << " dB, threshold " << c.thresholdDb << ", range " << c.rangeDb;
    EXPECT_EQ (DeEsser::reductionDb (0.0, -60.0, 24.0), 0.0) << "silence sits at -240 dB";
}

// Through audio: the envelope of a steady 6390 Hz tone sits about 0.18 dB below the tone's peak,
// so a threshold 4.18 dB below the peak gives 3 dB of reduction, 8.18 dB gives 6 dB.
TEST (YsandorDsp, StaticLawThroughAudio)
{
    struct Case { float thresholdDb; double reductionDb; };
    for (const auto& c : { Case { -24.18f, 3.0 }, Case { -28.18f, 6.0 }, Case { -20.0f, 0.0 }, Case { -45.0f, 10.0 } })
    {
        SCOPED_TRACE ("threshold " + std::to_string (c.thresholdDb));
        YsandorRig rig;
        rig.set ("mode", 1.0f);
        rig.set ("thr", c.thresholdDb);
        const auto out = rig.run (sine (6390.0, fs, settle + 9600, 0.1));
        EXPECT_NEAR (toneDb (out, 6390.0, 0.1, settle), -c.reductionDb, 0.05);
        EXPECT_NEAR (rig.meter(), c.reductionDb, 0.05);
    }
}

// "LISTEN" plays the detector signal times the output gain in both modes, unreduced, while the
// meter still shows the reduction the detector asks for.
TEST (YsandorDsp, ListenPlaysTheDetector)
{
    struct Tone { double hz, db; };
    for (float mode : { 0.0f, 1.0f })
        for (float out : { 0.0f, -6.0f })
            for (const auto& t : { Tone { 6390, 0.0 }, Tone { 3195, -6.78 }, Tone { 12780, -8.63 } })
            {
                SCOPED_TRACE ("mode " + std::to_string (mode) + ", out " + std::to_string (out) + ", "
                              + std::to_string (t.hz) + " Hz");
                YsandorRig rig;
                rig.set ("listen", 1.0f);
                rig.set ("mode", mode);
                rig.set ("out", out);
                const auto y = rig.run (sine (t.hz, fs, settle + 4800, 0.5));
                EXPECT_NEAR (toneDb (y, t.hz, 0.5, settle), t.db + out, 0.02);
                if (t.hz == 6390)
                {
                    EXPECT_NEAR (rig.meter(), 10.0, 1.0e-4);
                }
            }
}

// 0.3 ms attack and 60 ms release at 48 kHz; once a loud tone stops, the reduction falls with the
// release: 0.75 x 20 log10 (e) / 0.06 s = 108.6 dB per second below the cap.
TEST (YsandorDsp, EnvelopeTimesAndRecovery)
{
    YsandorRig rig (32);
    rig.set ("range", 24.0f);
    rig.set ("thr", -60.0f);
    rig.run (std::vector<double> (32, 0.0));
    EXPECT_NEAR (rig.plugin.deEsser.envelope.attackCoef, 0.932912, 1.0e-6);
    EXPECT_NEAR (rig.plugin.deEsser.envelope.releaseCoef, 0.999653, 1.0e-6);

    const int toneLength = 4800;
    auto signal = sine (6390.0, fs, toneLength, 0.5);
    signal.resize (toneLength + 24000, 0.0);
    std::vector<std::pair<double, float>> meters; // (time of the block's first sample, meter)
    rig.run (signal, [&] (size_t done) { meters.emplace_back ((double) (done - 32) / fs, rig.meter()); });

    // The attack reaches the cap within the first two milliseconds.
    EXPECT_EQ (meters[2].second, 24.0f);

    // In a falling stretch the meter of a block is the reduction at its first sample.
    const auto firstBelow = [&] (float db) {
        for (size_t b = toneLength / 32; b < meters.size(); ++b)
            if (meters[b].second < db)
                return meters[b];
        return meters.back();
    };
    const auto a = firstBelow (20.0f), b = firstBelow (5.0f);
    const double slope = (a.second - b.second) / (b.first - a.first);
    EXPECT_NEAR (slope, 0.75 * 20.0 * std::log10 (std::exp (1.0)) / 0.06, 1.5);
    EXPECT_EQ (meters.back().second, 0.0f) << "recovered after half a second of silence";
}

// The split runs only in "SPLIT"; back from "WIDE" it carries on from the states it had.
TEST (YsandorDsp, SwitchingBackToSplitResumesTheCrossover)
{
    const int segment = 4800, block = 480;
    const auto input = noise (3 * segment, 0.5, 3);
    YsandorRig rig (block);
    rig.set ("range", 0.0f); // no reduction: "SPLIT" gives low + high, "WIDE" the input
    const auto out = rig.run (input, [&] (size_t done) {
        rig.set ("mode", done >= (size_t) segment && done < (size_t) (2 * segment) ? 1.0f : 0.0f);
    });

    mavelo::LinkwitzRileySplit kept, fresh;
    kept.setFrequency (6390.0 / 1.45, fs);
    fresh.setFrequency (6390.0 / 1.45, fs);
    for (int i = 0; i < segment; ++i)
    {
        const auto [low, high] = kept.process (input[(size_t) i]);
        EXPECT_NEAR (out[(size_t) i], low + high, 1.0e-12);
    }
    for (int i = segment; i < 2 * segment; ++i)
        ASSERT_EQ (out[(size_t) i], input[(size_t) i]) << "WIDE with no range passes the input";
    double fromKept = 0.0, fromFresh = 0.0;
    for (int i = 2 * segment; i < 3 * segment; ++i)
    {
        const auto k = kept.process (input[(size_t) i]);
        const auto f = fresh.process (input[(size_t) i]);
        fromKept = std::max (fromKept, std::abs (out[(size_t) i] - (k.first + k.second)));
        fromFresh = std::max (fromFresh, std::abs (out[(size_t) i] - (f.first + f.second)));
    }
    EXPECT_LT (fromKept, 1.0e-12);
    EXPECT_GT (fromFresh, 1.0e-3) << "a crossover started afresh would sound different";
}

TEST (YsandorDsp, EmptyCallPublishesZero)
{
    YsandorRig rig;
    rig.run (sine (6390.0, fs, 4800, 0.5));
    ASSERT_EQ (rig.meter(), 10.0f);
    double left[1] = {}, right[1] = {};
    double* channels[2] = { left, right };
    rig.plugin.process (channels, 2, 0);
    EXPECT_EQ (rig.meter(), 0.0f);
}

// With one channel only channel 0's sections run, and its output is the left output of a stereo
// run with the same signal on both sides.
TEST (YsandorDsp, OneChannel)
{
    const auto input = noise (9600, 0.3, 5) + sine (6390.0, fs, 9600, 0.3);
    YsandorRig stereo (480);
    const auto expected = stereo.run (input);

    mavelo::Ysandor mono;
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    mono.prepareToPlay (fs, 480);
    juce::AudioBuffer<double> buffer (1, (int) input.size());
    buffer.copyFrom (0, 0, input.data(), (int) input.size());
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += 480)
    {
        juce::AudioBuffer<double> part (buffer.getArrayOfWritePointers(), 1, pos, 480);
        mono.processBlock (part, midi);
    }
    double worst = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
        worst = std::max (worst, std::abs (buffer.getSample (0, (int) i) - expected[i]));
    EXPECT_LT (worst, 1.0e-15);
    EXPECT_EQ (mono.displayValues[0].load(), stereo.meter());
    EXPECT_EQ (mono.deEsser.detector[1].s1, 0.0);
    EXPECT_EQ (mono.deEsser.split[1].high2.s2, 0.0);
}

// The curve: a shelf in log frequency around frequency / 1.45 holding the last call's reduction
// in "SPLIT", flat in "WIDE"; one marker at the live frequency.
TEST (YsandorDsp, ResponseCurveAndMarker)
{
    YsandorRig rig;
    EXPECT_TRUE (rig.plugin.hasResponseCurve());
    rig.plugin.displayValues[0].store (6.0f);
    struct Point { double hz, db; };
    for (const auto& p : { Point { 4406.9, -3.0 }, Point { 3000.0, 0.0 }, Point { 3490.0, 0.0 }, Point { 6000.0, -6.0 },
                           Point { 10000.0, -6.0 }, Point { 20000.0, -6.0 }, Point { 20.0, 0.0 } })
        EXPECT_NEAR (rig.plugin.responseDb (p.hz), p.db, 1.0e-3) << p.hz << " Hz";
    const double between = rig.plugin.responseDb (5000.0);
    EXPECT_LT (between, -3.0);
    EXPECT_GT (between, -6.0);
    EXPECT_EQ (rig.plugin.curveMarkers(), std::vector<double> { 6390.0 });

    rig.set ("mode", 1.0f);
    rig.set ("listen", 1.0f); // listening does not change the curve
    for (double hz : { 20.0, 3000.0, 4406.9, 20000.0 })
        EXPECT_EQ (rig.plugin.responseDb (hz), -6.0) << hz << " Hz";
    rig.set ("freq", 5000.0f);
    EXPECT_EQ (rig.plugin.curveMarkers(), std::vector<double> { 5000.0 });
}
