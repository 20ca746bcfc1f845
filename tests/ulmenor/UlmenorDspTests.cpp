// Ulmenor's widening measured with audio through processBlock (double buffers), and its meter
// and guards on direct calls of the hooks.
#include "AudioMeasure.h"
#include "ProcessInBlocks.h"
#include "Ulmenor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mavelo::measure;

struct UlmenorRig
{
    explicit UlmenorRig (double fs = 48000.0, int blockSize = 512) : block (blockSize)
    {
        plugin.prepareToPlay (fs, blockSize);
    }

    void set (const char* id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The parameter as the plug-in holds it (skewed ranges store a rounded value).
    double raw (int index) const { return (double) plugin.rawValues[(size_t) index]->load(); }
    double centreTimesOutputGain() const { return std::pow (10.0, raw (4) / 20.0) * std::pow (10.0, raw (5) / 20.0); }

    void run (std::vector<double>& left, std::vector<double>& right)
    {
        mavelo::test::processInBlocks (plugin, left, right, block, [] (size_t) {});
    }

    // Direct call of the hook, as the framework makes it.
    void call (std::vector<double>& left, std::vector<double>& right, int channels = 2)
    {
        double* ch[2] = { left.data(), right.data() };
        plugin.process (ch, channels, (int) left.size());
    }

    float meter() const { return plugin.displayValues[0].load(); }

    mavelo::Ulmenor plugin;
    int block;
};
} // namespace

TEST (UlmenorDsp, MonoSumIsUntouchedAtAnyWidthAndSpread)
{
    const auto left0 = noise (20000, 0.7, 3), right0 = noise (20000, 0.5, 4);
    for (float width : { 0.0f, 60.0f, 140.0f, 200.0f })
        for (float spread : { 0.0f, 30.0f, 100.0f })
        {
            UlmenorRig rig;
            rig.set ("width", width);
            rig.set ("spread", spread);
            rig.set ("mono", 250.0f);
            rig.set ("center", -4.5f);
            rig.set ("out", 3.0f);
            auto left = left0, right = right0;
            rig.run (left, right);
            const double gain = rig.centreTimesOutputGain();
            double worst = 0.0, peakIn = 0.0;
            for (size_t i = 0; i < left.size(); ++i)
            {
                const double expected = (left0[i] + right0[i]) * gain;
                worst = std::max (worst, std::abs (left[i] + right[i] - expected));
                peakIn = std::max (peakIn, std::abs (expected));
            }
            EXPECT_LT (worst, 1.0e-9 * peakIn) << "width " << width << " spread " << spread;
        }
}

TEST (UlmenorDsp, WidthZeroOrIdenticalChannelsWithoutSpreadGiveTheGainedMid)
{
    struct Case { float width, spread; bool identical; };
    for (const auto& c : { Case { 0.0f, 100.0f, false }, Case { 0.0f, 0.0f, false }, Case { 200.0f, 0.0f, true } })
    {
        UlmenorRig rig;
        rig.set ("width", c.width);
        rig.set ("spread", c.spread);
        rig.set ("center", 3.0f);
        rig.set ("out", -2.0f);
        const auto left0 = noise (12000, 0.6, 5);
        const auto right0 = c.identical ? left0 : noise (12000, 0.6, 6);
        auto left = left0, right = right0;
        rig.run (left, right);
        const double gain = rig.centreTimesOutputGain();
        double worst = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            const double mid = 0.5 * (left0[i] + right0[i]) * gain;
            worst = std::max ({ worst, std::abs (left[i] - mid), std::abs (right[i] - mid) });
        }
        EXPECT_LT (worst, 1.0e-12) << "width " << c.width << " spread " << c.spread;
    }
}

// Anti-phase input is pure side: the fourth-order Linkwitz-Riley high half, times the width.
TEST (UlmenorDsp, SideHighPassAtTheMonoFrequency)
{
    struct Case { float mono, width; double octave; double expectedDb; };
    for (const auto& c : { Case { 120.0f, 100.0f, 0.0, -6.02 }, Case { 120.0f, 100.0f, -1.0, -24.61 },
                           Case { 250.0f, 150.0f, 0.0, -6.02 }, Case { 250.0f, 50.0f, -1.0, -24.61 } })
    {
        UlmenorRig rig;
        rig.set ("mono", c.mono);
        rig.set ("width", c.width);
        rig.set ("spread", 100.0f);
        const double f = rig.raw (2) * std::pow (2.0, c.octave);
        const int n = 48000 * 3;
        auto left = sine (f, 48000.0, n, 0.5);
        auto right = left;
        for (auto& v : right)
            v = -v;
        rig.run (left, right);
        const double measured = toDb (toneAmplitude (left, f, 48000.0, 48000) / 0.5);
        EXPECT_NEAR (measured, c.expectedDb + toDb (c.width / 100.0), 0.02) << "mono " << c.mono << " octave " << c.octave;
        EXPECT_NEAR (toDb (toneAmplitude (right, f, 48000.0, 48000) / 0.5), measured, 1.0e-6);
    }
}

// A mono 1 kHz tone: the comb is the mid delayed by 600 samples, 12.5 cycles, so it arrives in
// anti-phase: L = mid (1 + w S), R = mid (1 - w S).
TEST (UlmenorDsp, SpreadCombOnAMonoTone)
{
    UlmenorRig rig;
    rig.set ("width", 100.0f);
    rig.set ("spread", 100.0f);
    auto left = sine (1000.0, 48000.0, 48000, 0.25);
    auto right = left;
    rig.run (left, right);
    EXPECT_NEAR (toDb (toneAmplitude (left, 1000.0, 48000.0, 24000) / 0.25), -3.09, 0.02);
    EXPECT_NEAR (toDb (toneAmplitude (right, 1000.0, 48000.0, 24000) / 0.25), 3.95, 0.02);

    // Spread 0 leaves a mono tone exactly as it came, whatever the width.
    UlmenorRig flat;
    flat.set ("spread", 0.0f);
    flat.set ("width", 200.0f);
    const auto tone = sine (1000.0, 48000.0, 4800, 0.25);
    auto l = tone, r = tone;
    flat.run (l, r);
    EXPECT_EQ (l, tone);
    EXPECT_EQ (r, tone);
}

// The comb enters the side 12.5 ms after the mid: the first sample where the outputs differ.
TEST (UlmenorDsp, MidDelayIsTruncatedTwelvePointFiveMilliseconds)
{
    struct Case { double rate; size_t delay; };
    for (const auto& c : { Case { 44100.0, 551 }, Case { 48000.0, 600 }, Case { 96000.0, 1200 } })
    {
        UlmenorRig rig (c.rate);
        rig.set ("spread", 100.0f);
        auto left = impulse (4096, 1.0, 100);
        auto right = left;
        rig.run (left, right);
        size_t first = 0;
        while (first < left.size() && std::abs (left[first] - right[first]) < 1.0e-15)
            ++first;
        EXPECT_EQ (first, 100 + c.delay) << "at " << c.rate;
    }
}

TEST (UlmenorDsp, DelayLinesAreSizedForTheRate)
{
    struct Case { double rate; size_t mid, right; };
    for (const auto& c : { Case { 44100.0, 1324, 1103 }, Case { 48000.0, 1441, 1201 }, Case { 96000.0, 2881, 2401 } })
    {
        UlmenorRig rig (c.rate);
        EXPECT_EQ (rig.plugin.widener.midDelay.size(), c.mid) << c.rate;
        EXPECT_EQ (rig.plugin.rightDelay.size(), c.right) << c.rate;
    }
}

TEST (UlmenorDsp, HaasDelaysOnlyTheRightChannel)
{
    struct Case { float haas; size_t delay; };
    for (const auto& c : { Case { 20.0f, 960 }, Case { 0.0f, 0 }, Case { 3.69f, 177 } })
    {
        UlmenorRig rig;
        rig.set ("width", 0.0f); // both outputs carry the mid: the impulse stays an impulse
        rig.set ("haas", c.haas);
        auto left = impulse (3000, 1.0, 200);
        auto right = left;
        rig.run (left, right);
        EXPECT_EQ (left[200], 1.0) << c.haas;
        EXPECT_EQ (right[200 + c.delay], 1.0) << c.haas;
        EXPECT_DOUBLE_EQ (rms (right), rms (left)) << c.haas;
    }
}

// One channel: the gained mid (centre times output gain), and the meter holds.
TEST (UlmenorDsp, MonoTrackGetsCenterAndOutputGain)
{
    mavelo::Ulmenor plugin;
    ASSERT_TRUE (plugin.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    plugin.prepareToPlay (48000.0, 512);
    for (auto [id, value] : { std::pair { "center", -6.0f }, std::pair { "out", 4.5f }, std::pair { "width", 200.0f },
                              std::pair { "spread", 100.0f } })
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    plugin.displayValues[0].store (0.25f);
    const double gain = std::pow (10.0, plugin.rawValues[4]->load() / 20.0) * std::pow (10.0, plugin.rawValues[5]->load() / 20.0);

    const auto input = noise (2000, 0.5, 9);
    juce::AudioBuffer<double> buffer (1, (int) input.size());
    buffer.copyFrom (0, 0, input.data(), (int) input.size());
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_NEAR (buffer.getSample (0, i), input[(size_t) i] * gain, 1.0e-15) << i;
    EXPECT_EQ (plugin.displayValues[0].load(), 1.0f) << "the meter repeats the smoothed correlation";
}

// Before prepare the delay lines are empty: the hook leaves the audio alone.
TEST (UlmenorDsp, ProcessBeforePrepareLeavesTheAudio)
{
    mavelo::Ulmenor plugin;
    auto left = noise (256, 0.5, 1), right = noise (256, 0.5, 2);
    const auto l0 = left, r0 = right;
    double* ch[2] = { left.data(), right.data() };
    plugin.process (ch, 2, 256);
    plugin.process (ch, 1, 256);
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
    EXPECT_EQ (plugin.smoothedCorrelation(), 1.0);
}

TEST (UlmenorDsp, AntiPhaseDrivesTheMeterTowardMinusOne)
{
    UlmenorRig rig;
    rig.set ("mono", 100.0f);
    for (int block = 0; block < 40; ++block)
    {
        auto left = sine (2000.0, 48000.0, 512, 0.5, 0.3 * block), right = left;
        for (auto& v : right)
            v = -v;
        rig.call (left, right);
    }
    EXPECT_LT (rig.meter(), -0.999f);
    EXPECT_NEAR (rig.plugin.smoothedCorrelation(), -1.0, 1.0e-3);
}

TEST (UlmenorDsp, SilenceMovesTheMeterTowardOneOneStepPerCall)
{
    UlmenorRig rig;
    for (int block = 0; block < 20; ++block) // drive it down first
    {
        auto left = sine (2000.0, 48000.0, 512, 0.5, 0.3 * block), right = left;
        for (auto& v : right)
            v = -v;
        rig.call (left, right);
    }
    // Preparing again clears the filter tails but not the meter, so what follows is silent.
    rig.plugin.prepareToPlay (48000.0, 512);
    const double c0 = rig.plugin.smoothedCorrelation();
    ASSERT_LT (c0, -0.9);
    for (int n = 1; n <= 6; ++n)
    {
        std::vector<double> left (n % 2 ? 0 : 300, 0.0), right = left; // calls of 0 samples count too
        double* ch[2] = { left.data(), right.data() };
        rig.plugin.process (ch, 2, (int) left.size());
        EXPECT_NEAR (rig.plugin.smoothedCorrelation(), 1.0 - std::pow (0.8, n) * (1.0 - c0), 1.0e-12) << n;
        EXPECT_FLOAT_EQ (rig.meter(), (float) rig.plugin.smoothedCorrelation());
    }
}

// A sample so large that the mid and side sums overflow (the frame passes any finite sample, so
// it is fed directly) must not leave the filters and lines non-finite, the plug-in silent and
// the meter without a number for good.
TEST (UlmenorDsp, RecoversFromAnOverflowingSample)
{
    for (double huge : { 1.7e308, -1.7e308 })
    {
        UlmenorRig poisoned;
        poisoned.set ("haas", 5.0f);
        auto left = noise (512, 0.5, 1), right = noise (512, 0.5, 2);
        left[100] = right[100] = huge;
        poisoned.call (left, right);
        EXPECT_TRUE (std::isfinite (poisoned.meter())) << huge;

        UlmenorRig fresh;
        fresh.set ("haas", 5.0f);
        const auto l0 = noise (9600, 0.5, 3), r0 = noise (9600, 0.4, 4);
        auto l = l0, r = r0, lf = l0, rf = r0;
        poisoned.run (l, r);
        fresh.run (lf, rf);
        EXPECT_EQ (l, lf) << huge;
        EXPECT_EQ (r, rf) << huge;
        EXPECT_EQ (poisoned.plugin.smoothedCorrelation(), fresh.plugin.smoothedCorrelation()) << huge;
    }
}
