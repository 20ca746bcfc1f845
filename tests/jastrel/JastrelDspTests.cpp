// Jastrel's rider measured with audio through processBlock (double buffers) and its published
// ride and level, and on direct calls of the hooks.
#include "AudioMeasure.h"
#include "Jastrel.h"
#include "ProcessInBlocks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mavelo::measure;

constexpr double fs = 48000.0;

struct JastrelRig
{
    explicit JastrelRig (int blockSize = 512) : block (blockSize) { plugin.prepareToPlay (fs, blockSize); }

    void set (const char* id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    template <typename OnBlock>
    void run (std::vector<double>& left, std::vector<double>& right, OnBlock&& onBlock)
    {
        mavelo::test::processInBlocks (plugin, left, right, block, [&] (size_t done) { onBlock (done); });
    }

    void run (std::vector<double>& left, std::vector<double>& right)
    {
        run (left, right, [] (size_t) {});
    }

    // Gain in dB of the last half second of a steady tone fed to both channels.
    double steadyGainDb (double amplitude, double seconds)
    {
        auto left = sine (1000.0, fs, (int) (seconds * fs), amplitude), right = left;
        run (left, right);
        return toDb (toneAmplitude (left, 1000.0, fs, left.size() - 24000) / amplitude);
    }

    float ride() const { return plugin.displayValues[0].load(); }
    float level() const { return plugin.displayValues[1].load(); }

    mavelo::Jastrel plugin;
    int block;
};

// Seconds until the published ride has covered 1 - 1/e of its way from `from` to `to`, while
// the tone `amplitude` keeps playing.
double rideTimeConstant (JastrelRig& rig, double amplitude, double from, double to, double maxSeconds)
{
    auto left = sine (1000.0, fs, (int) (maxSeconds * fs), amplitude, 0.7), right = left;
    double crossed = -1.0;
    rig.run (left, right, [&] (size_t done) {
        if (crossed < 0.0 && (rig.ride() - to) / (from - to) <= std::exp (-1.0))
            crossed = (double) done / fs;
    });
    return crossed;
}
} // namespace

// A 1 kHz tone of amplitude 0.1 has a mean-square level of -23.01 dB.
TEST (JastrelDsp, SteadySineSettlesOnTheTargetWithinTheRange)
{
    struct Case { double amplitude; float range; double levelDb, rideDb; };
    for (const auto& c : { Case { 0.1, 6, -23.01, 5.01 }, Case { 0.1, 4, -23.01, 4.0 }, Case { 1.0, 6, -3.01, -6.0 } })
    {
        JastrelRig rig;
        rig.set ("range", c.range);
        EXPECT_NEAR (rig.steadyGainDb (c.amplitude, 8.0), c.rideDb, 0.02) << c.amplitude << " " << c.range;
        EXPECT_NEAR (rig.ride(), c.rideDb, 0.02);
        EXPECT_NEAR (rig.level(), c.levelDb, 0.02);
    }
}

TEST (JastrelDsp, CoefficientsAtFortyEightKilohertz)
{
    JastrelRig rig (32);
    auto left = dc (0.0, 32), right = left;
    rig.run (left, right);
    EXPECT_NEAR (rig.plugin.powerCoeff, 0.99993056, 1.0e-8);
    // The ride's coefficient at speed 50 (0.99993986) and the relaxation's (0.99999479) are
    // measured through their time constants below.
    EXPECT_NEAR (mavelo::Jastrel::rideTimeMs (50.0), 346.41, 0.01);

    // The power follows a step of DC with the 300 ms constant: 1 - 1/e of the way after 0.3 s.
    JastrelRig step (32);
    step.set ("sens", -20.0f);
    auto l = dc (0.5, (int) (0.3 * fs)), r = l;
    step.run (l, r);
    EXPECT_NEAR (std::pow (10.0, step.level() / 10.0), 0.25 * (1.0 - std::exp (-1.0)), 1.0e-5);
}

// From a settled ride, a new target: the ride approaches it with 2000 * 0.03^(speed / 100) ms.
TEST (JastrelDsp, RideTimeFollowsTheSpeed)
{
    struct Case { float speed; double seconds; };
    for (const auto& c : { Case { 50, 0.3464 }, Case { 100, 0.060 }, Case { 0, 2.0 } })
    {
        JastrelRig rig (32);
        rig.set ("speed", 100.0f);
        rig.steadyGainDb (0.1, 3.0); // level -23.01 dB, ride +5.01 dB
        const double from = rig.ride();
        ASSERT_NEAR (from, 5.01, 0.02);
        rig.set ("speed", c.speed);
        rig.set ("target", -26.0f); // asks for -2.99 dB
        const double tau = rideTimeConstant (rig, 0.1, from, -26.0 + 23.0103, 3.0 * c.seconds);
        EXPECT_NEAR (tau, c.seconds, 0.01 * c.seconds + 0.001) << "speed " << c.speed;
    }
}

TEST (JastrelDsp, LoweringTheRangeMovesTheRideAtTheRideTime)
{
    JastrelRig rig (32);
    rig.set ("speed", 100.0f);
    rig.steadyGainDb (0.1, 3.0);
    const double from = rig.ride();
    ASSERT_NEAR (from, 5.01, 0.02);
    rig.set ("range", 2.0f);
    auto left = sine (1000.0, fs, 32, 0.1), right = left;
    rig.run (left, right);
    EXPECT_GT (rig.ride(), 4.9f) << "no jump to the new limit";
    JastrelRig again (32);
    again.set ("speed", 100.0f);
    again.steadyGainDb (0.1, 3.0);
    again.set ("range", 2.0f);
    EXPECT_NEAR (rideTimeConstant (again, 0.1, from, 2.0, 0.3), 0.060, 0.0015);
}

// The mean of the channels: opposite phases cancel, identical channels read as one.
TEST (JastrelDsp, ChannelsAreMeasuredByTheirMean)
{
    JastrelRig rig;
    rig.set ("out", 4.5f);
    rig.set ("range", 12.0f);
    const auto left0 = sine (700.0, fs, 48000, 0.5);
    auto right0 = left0;
    for (auto& v : right0)
        v = -v;
    auto left = left0, right = right0;
    rig.run (left, right);
    const double gain = std::pow (10.0, 0.05 * (double) rig.plugin.rawValues[4]->load());
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], left0[i] * gain) << i;
        ASSERT_EQ (right[i], right0[i] * gain) << i;
    }
    EXPECT_EQ (rig.ride(), 0.0f);

    // One channel alone against the same signal on both.
    const auto signal = sine (500.0, fs, 512 * 192, 0.05);
    JastrelRig stereo;
    auto l = signal, r = signal;
    stereo.run (l, r);

    mavelo::Jastrel mono;
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    mono.prepareToPlay (fs, 512);
    juce::AudioBuffer<double> buffer (1, 512);
    juce::MidiBuffer midi;
    std::vector<double> monoOut;
    for (size_t pos = 0; pos < signal.size(); pos += 512)
    {
        buffer.copyFrom (0, 0, signal.data() + pos, 512);
        mono.processBlock (buffer, midi);
        monoOut.insert (monoOut.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    EXPECT_EQ (mono.displayValues[1].load(), stereo.level());
    EXPECT_EQ (mono.displayValues[0].load(), stereo.ride());
    EXPECT_EQ (monoOut, l);
}

// Below the floor the ride relaxes with 4 s: 1/e of its dB value 4 s after the level fell
// under the sensitivity.
TEST (JastrelDsp, RelaxesBelowTheSensitivity)
{
    JastrelRig rig (32);
    rig.set ("speed", 100.0f);
    rig.steadyGainDb (0.1, 3.0);
    ASSERT_GT (rig.ride(), 4.9f);

    auto left = dc (0.0, (int) (10.0 * fs)), right = left;
    double fellAt = -1.0, rideAtFall = 0.0, rideLater = 0.0;
    rig.run (left, right, [&] (size_t done) {
        const double t = (double) done / fs;
        if (fellAt < 0.0 && rig.level() <= -50.0f)
        {
            fellAt = t;
            rideAtFall = rig.ride();
        }
        if (fellAt >= 0.0 && std::abs (t - fellAt - 4.0) < 0.5 / fs * 32)
            rideLater = rig.ride();
    });
    ASSERT_GT (fellAt, 0.0);
    ASSERT_GT (rideAtFall, 5.0);
    EXPECT_NEAR (rideLater / rideAtFall, std::exp (-1.0), 0.002);
}

// Coefficients are per call but constant, so the output does not depend on how the stream is cut.
TEST (JastrelDsp, BlockSizeDoesNotChangeTheResult)
{
    auto signal = sine (300.0, fs, 60000, 0.2);
    for (size_t i = 20000; i < 40000; ++i)
        signal[i] *= 0.01; // a quiet stretch: the ride works both ways
    std::vector<double> reference;
    for (int block : { 4096, 512, 37, 1 })
    {
        JastrelRig rig (block);
        rig.set ("speed", 80.0f);
        auto l = signal, r = signal;
        rig.run (l, r);
        if (reference.empty())
            reference = l;
        else
            EXPECT_EQ (l, reference) << "block " << block;
    }
}

TEST (JastrelDsp, SilenceAfterPrepareReadsMinus240)
{
    mavelo::Jastrel plugin;
    plugin.prepareToPlay (fs, 512);
    std::vector<double> left (256, 0.0), right (256, 0.0);
    double* ch[2] = { left.data(), right.data() };
    plugin.process (ch, 2, 256);
    EXPECT_EQ (plugin.displayValues[1].load(), -240.0f);
    EXPECT_EQ (plugin.displayValues[0].load(), 0.0f);
}

// A sample so large that its square overflows (the frame passes any finite sample, so it is
// fed directly) must not leave the power NaN and the rider idle for good.
TEST (JastrelDsp, RecoversFromAnOverflowingSample)
{
    JastrelRig poisoned;
    std::vector<double> left (512, 0.1), right (512, 0.1);
    left[100] = right[100] = 1.0e200;
    double* ch[2] = { left.data(), right.data() };
    poisoned.plugin.process (ch, 2, 512);
    EXPECT_TRUE (std::isfinite (poisoned.level()));

    const auto tone = sine (1000.0, fs, 96000, 0.1);
    JastrelRig fresh;
    auto l = tone, r = tone, lf = tone, rf = tone;
    poisoned.run (l, r);
    fresh.run (lf, rf);
    EXPECT_EQ (l, lf) << "plays on as a freshly prepared rider";
    EXPECT_NEAR (poisoned.ride(), 5.01, 0.05) << "rides again";
}
