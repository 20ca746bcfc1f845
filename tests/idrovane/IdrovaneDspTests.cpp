// Idrovane's gate, energy lift, one-knob compressor and soft ceiling, measured with steady DC,
// sines and noise through processBlock and the three published meters.
#include "AudioMeasure.h"
#include "Idrovane.h"
#include "ProcessInBlocks.h"

#include <gtest/gtest.h>

namespace
{
using namespace mavelo::measure;

struct IdrovaneRig
{
    explicit IdrovaneRig (double fs = 48000.0, int blockSize = 512) : block (blockSize)
    {
        plugin.prepareToPlay (fs, blockSize);
    }

    void set (const char* id, float value)
    {
        auto* p = plugin.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Gate open, no lift, ceiling at full scale: only the compressor and make-up act.
    void compressorOnly (float compress)
    {
        set ("comp", compress);
        set ("gate", -90.0f);
        set ("energy", 0.0f);
        set ("ceil", 0.0f);
    }

    // Processes both channels in place, double precision; onBlock sees the meters after each block.
    template <typename OnBlock>
    void run (std::vector<double>& left, std::vector<double>& right, OnBlock&& onBlock)
    {
        mavelo::test::processInBlocks (plugin, left, right, block, onBlock);
    }

    std::vector<double> runBoth (std::vector<double> signal)
    {
        auto right = signal;
        run (signal, right, [] (size_t) {});
        return signal;
    }

    // Steady output level of a DC input, dBFS.
    double dcOutDb (double inDb, double seconds = 0.5)
    {
        return toDb (std::abs (runBoth (dc (fromDb (inDb), (int) (seconds * 48000))).back()));
    }

    // The same with the ceiling's tanh undone (ceiling 0 dB): the level the clipper was fed.
    double dcPreCeilingDb (double inDb)
    {
        const double y = runBoth (dc (fromDb (inDb), 24000)).back();
        return toDb (std::atanh (y));
    }

    float meter (int index) const { return plugin.displayValues[index].load(); }

    mavelo::Idrovane plugin;
    int block;
};
} // namespace

TEST (IdrovaneDsp, StaticCurveAtCompressFifty)
{
    struct Case { double inDb, outDb, compressionDb; };
    for (const auto& c : { Case { -40.0, -38.20, 0.0 }, Case { -20.0, -18.80, 0.5625 }, Case { -10.0, -15.78, 7.5 },
                           Case { 0.0, -13.34, 15.0 } })
    {
        IdrovaneRig rig;
        rig.compressorOnly (50.0f);
        EXPECT_NEAR (rig.dcOutDb (c.inDb), c.outDb, 0.01) << "in " << c.inDb;
        EXPECT_NEAR (rig.meter (0), c.compressionDb, 1e-4) << "in " << c.inDb;
        EXPECT_EQ (rig.meter (1), 0.0f);
        EXPECT_EQ (rig.meter (2), 0.0f);
    }
}

// Threshold, ratio and make-up of the Compress knob, read off the static curve with the
// ceiling's tanh undone and the Output trim at -18 dB keeping the clipper near linear.
TEST (IdrovaneDsp, KnobLawsAtZeroFiftyAndHundred)
{
    struct Law { float compress; double threshold, ratio, makeup; };
    for (const auto& law : { Law { 0.0f, 0.0, 2.0, 0.0 }, Law { 50.0f, -20.0, 4.0, 1.8 }, Law { 100.0f, -40.0, 6.0, 7.0 } })
    {
        auto gainAt = [&] (double inDb) {
            IdrovaneRig rig;
            rig.compressorOnly (law.compress);
            rig.set ("out", -18.0f);
            return rig.dcPreCeilingDb (inDb) - inDb + 18.0;
        };
        const double slope = 1.0 / law.ratio - 1.0;
        EXPECT_NEAR (gainAt (law.threshold - 10.0), law.makeup, 0.01) << "compress " << law.compress;
        EXPECT_NEAR (gainAt (law.threshold - 3.0), law.makeup, 0.01) << "knee start, compress " << law.compress;
        EXPECT_NEAR (gainAt (law.threshold + 3.0), law.makeup + 3.0 * slope, 0.01) << "knee end, compress " << law.compress;
        // Inside the 6 dB knee the slope grows as (over + 3)^2 / 12.
        EXPECT_NEAR (gainAt (law.threshold), law.makeup + 0.75 * slope, 0.01) << "knee middle, compress " << law.compress;
        EXPECT_NEAR (gainAt (law.threshold + 2.0), law.makeup + 25.0 / 12.0 * slope, 0.01) << "in the knee, compress " << law.compress;
        const double above = gainAt (law.threshold + 20.0) - gainAt (law.threshold + 10.0);
        EXPECT_NEAR (10.0 + above, 10.0 / law.ratio, 0.01) << "ratio, compress " << law.compress;
    }
}

// A jump of the Compress knob on a steady level moves the gain through the 2 ms smoother (the
// make-up follows at once).
TEST (IdrovaneDsp, GainChangesGlideWithTwoMilliseconds)
{
    IdrovaneRig rig (48000.0, 32);
    rig.compressorOnly (0.0f);
    rig.set ("out", -18.0f);
    const double x = fromDb (-10.0);
    rig.runBoth (dc (x, 9600)); // below the threshold of 0 dB: no reduction
    rig.set ("comp", 100.0f);   // now 30 dB over a -40 dB threshold at 6:1: -25 dB
    const auto out = rig.runBoth (dc (x, 960));
    auto smoothedDb = [&] (size_t i) { return toDb (std::atanh (out[i]) / x) + 18.0 - 7.0; };
    const double target = -25.0;
    EXPECT_NEAR (smoothedDb (959), target, 0.01);
    // Sample k after the jump has been smoothed k + 1 times: c^96 = e^-1 at k = 95.
    EXPECT_NEAR ((smoothedDb (95) - target) / (0.0 - target), std::exp (-1.0), 0.01);
}

// The level follower, read off the compression and gate meters: it attacks with 3 ms and
// releases with the Release parameter.
TEST (IdrovaneDsp, LevelFollowerAttackAndRelease)
{
    {
        // A full-scale step at Compress 50 (threshold -20 dB, slope -0.75): past the knee the meter
        // gives the level, which climbs as 1 - e^(-t / 3 ms).
        IdrovaneRig rig (48000.0, 32);
        rig.compressorOnly (50.0f);
        std::vector<double> reached; // fraction of the step at the end of each block
        auto left = dc (1.0, 320);
        auto right = left;
        rig.run (left, right, [&] (size_t) { reached.push_back (fromDb (rig.meter (0) / 0.75 - 20.0)); });
        const double tau = 64.0 / 48000.0 / std::log ((1.0 - reached[1]) / (1.0 - reached[3]));
        EXPECT_NEAR (tau, 0.003, 0.0001);
    }
    for (float release : { 50.0f, 400.0f })
    {
        // After a loud passage, silence: below the -60 dB gate the attenuation grows by
        // 2 x 8.686 dB per time constant.
        IdrovaneRig rig (48000.0, 32);
        rig.compressorOnly (0.0f);
        rig.set ("gate", -60.0f);
        rig.set ("rel", release);
        rig.runBoth (dc (1.0, 4800));
        const double tau = 0.001 * release;
        const int toGate = (int) (7.0 * tau * 48000.0) / 32 * 32 + 32; // the level is below -60 dB by then
        std::vector<float> gate;
        auto left = dc (0.0, toGate + 3200);
        auto right = left;
        rig.run (left, right, [&] (size_t) { gate.push_back (rig.meter (1)); });
        const size_t b1 = (size_t) toGate / 32, b2 = b1 + 20;
        ASSERT_GT (gate[b1], 0.0f);
        ASSERT_LT (gate[b2], 40.0f);
        const double slopePerSecond = (gate[b2] - gate[b1]) / (20.0 * 32.0 / 48000.0);
        EXPECT_NEAR (slopePerSecond, 2.0 * 20.0 / std::log (10.0) / tau, 0.02 * slopePerSecond) << "release " << release;
    }
}

TEST (IdrovaneDsp, OutputTrimAddsToTheMakeUp)
{
    IdrovaneRig rig;
    rig.compressorOnly (50.0f);
    rig.set ("out", -12.0f);
    EXPECT_NEAR (rig.dcPreCeilingDb (-40.0), -40.0 + 1.8 - 12.0, 0.01);
}

TEST (IdrovaneDsp, GateAttenuatesTwoDbPerDbUpToForty)
{
    struct Case { double inDb, gateDb; };
    for (const auto& c : { Case { -50.0, 0.0 }, Case { -60.0, 0.0 }, Case { -70.0, 20.0 }, Case { -75.0, 30.0 },
                           Case { -90.0, 40.0 }, Case { -120.0, 40.0 } })
    {
        IdrovaneRig rig;
        rig.compressorOnly (0.0f); // threshold 0 dB and no make-up: only the gate acts
        rig.set ("gate", -60.0f);
        EXPECT_NEAR (rig.dcOutDb (c.inDb), c.inDb - c.gateDb, 0.01) << "in " << c.inDb;
        EXPECT_NEAR (rig.meter (1), c.gateDb, 1e-3) << "in " << c.inDb;
    }
    IdrovaneRig silent;
    silent.runBoth (dc (0.0, 4800));
    EXPECT_FLOAT_EQ (silent.meter (1), 40.0f);
}

TEST (IdrovaneDsp, CeilingIsNeverExceeded)
{
    for (float ceiling : { 0.0f, -1.0f, -6.0f, -12.0f })
        for (float compress : { 0.0f, 100.0f })
        {
            IdrovaneRig rig;
            rig.set ("ceil", ceiling);
            rig.set ("comp", compress);
            rig.set ("out", 18.0f);
            rig.set ("energy", 100.0f);
            auto signal = noise (24000, 1.0, 7);
            for (size_t i = 0; i < signal.size(); ++i)
                signal[i] *= (i / 4000) % 2 == 0 ? 0.001 : 30.0; // quiet and very loud stretches
            const auto out = rig.runBoth (signal);
            const double limit = fromDb (ceiling);
            EXPECT_LE (peak (out), limit * (1.0 + 1e-9)) << "ceiling " << ceiling << " compress " << compress;
            EXPECT_GT (peak (out), 0.95 * limit) << "ceiling " << ceiling << " compress " << compress;
        }
}

TEST (IdrovaneDsp, EnergyLiftOnlyOnTransients)
{
    // Steady input: the fast and slow envelopes agree, so nothing is lifted.
    IdrovaneRig steady;
    steady.set ("energy", 100.0f);
    steady.runBoth (dc (0.1, 48000));
    EXPECT_LT (steady.meter (2), 1e-6f);

    // A step from silence to -20 dBFS: both envelopes start from 0, so the fast one leads the
    // slow one by 20 log10((1 - a_fast^(n+1)) / (1 - a_slow^(n+1))) dB at sample n, most at n = 0.
    // The compressor stays idle (threshold 0 dB) and the gate opens at once; the lift is the
    // gain over the same run at Energy 0, reached through the 2 ms smoother. (Read where it
    // moves slowly: the ceiling's anti-aliasing averages over half a sample.)
    const double fs = 48000.0, x = 0.1;
    const double aFast = std::exp (-1.0 / (0.0005 * fs)), aSlow = std::exp (-1.0 / (0.025 * fs));
    const double c = std::exp (-1.0 / (0.002 * fs));
    auto leadDb = [&] (int n) { return toDb ((1.0 - std::pow (aFast, n + 1)) / (1.0 - std::pow (aSlow, n + 1))); };
    auto render = [&] (float energy, float& largestLift) {
        IdrovaneRig rig;
        rig.compressorOnly (0.0f);
        rig.set ("energy", energy);
        rig.set ("out", -18.0f);
        auto left = dc (0.0, 4800);
        const auto step = dc (x, 9600);
        left.insert (left.end(), step.begin(), step.end());
        auto right = left;
        largestLift = 0.0f;
        rig.run (left, right, [&] (size_t) { largestLift = std::max (largestLift, rig.meter (2)); });
        return std::vector<double> (left.begin() + 4800, left.end());
    };
    float unused = 0.0f;
    const auto flat = render (0.0f, unused);
    struct Case { float energy; double firstLift; };
    for (const auto& e : { Case { 0.0f, 0.0 }, Case { 10.0f, 0.06 * leadDb (0) }, Case { 30.0f, 0.18 * leadDb (0) },
                           Case { 100.0f, 9.0 } }) // 0.6 x 33.8 dB, capped at 9 dB
    {
        SCOPED_TRACE ("energy " + std::to_string (e.energy));
        float largest = -1.0f;
        const auto out = render (e.energy, largest);
        EXPECT_NEAR (largest, e.firstLift, 1e-4) << "lift meter";
        double smoothed = 0.0;
        for (int n = 0; n < 4800; ++n)
        {
            const double lift = std::min (9.0, 0.006 * e.energy * std::max (0.0, leadDb (n)));
            smoothed = lift + (smoothed - lift) * c;
            if (n == 480 || n == 960 || n == 2400 || n == 4799)
            {
                EXPECT_NEAR (toDb (std::atanh (out[(size_t) n]) / std::atanh (flat[(size_t) n])), smoothed, 0.01) << "sample " << n;
            }
        }
    }
}

// Finite but enormous input (the processing frame lets finite values through) meets huge
// gains: the output stays finite and under the ceiling, and so do the meters.
TEST (IdrovaneDsp, HugeFiniteInputStaysFiniteAndUnderTheCeiling)
{
    for (double scale : { 1.0e30, 1.0e300, std::numeric_limits<double>::max() })
        for (float ceiling : { 0.0f, -12.0f })
        {
            SCOPED_TRACE ("scale " + std::to_string (scale) + " ceiling " + std::to_string (ceiling));
            mavelo::Idrovane plugin;
            for (auto [id, v] : { std::pair { "comp", 100.0f }, { "energy", 100.0f }, { "out", 18.0f }, { "ceil", ceiling } })
            {
                auto* p = plugin.apvts.getParameter (id);
                p->setValueNotifyingHost (p->convertTo0to1 (v));
            }
            plugin.prepareToPlay (48000.0, 512);
            // Silence, then full-scale noise multiplied up, then quiet noise while the followers fall.
            auto left = noise (48000, 1.0, 3), right = noise (48000, 1.0, 4);
            for (size_t i = 0; i < left.size(); ++i)
            {
                const double g = i < 4800 ? 0.0 : (i < 24000 ? scale : 1.0e-3);
                left[i] = std::clamp (left[i] * g, -scale, scale);
                right[i] = std::clamp (right[i] * g, -scale, scale);
            }
            float largestMeter = 0.0f;
            bool metersFinite = true;
            // Straight into the product's hook: no frame stands between it and the check.
            for (size_t pos = 0; pos < left.size(); pos += 512)
            {
                double* channels[2] = { left.data() + pos, right.data() + pos };
                plugin.process (channels, 2, (int) std::min ((size_t) 512, left.size() - pos));
                for (int m = 0; m < 3; ++m)
                {
                    metersFinite = metersFinite && std::isfinite (plugin.displayValues[m].load());
                    largestMeter = std::max (largestMeter, plugin.displayValues[m].load());
                }
            }
            EXPECT_TRUE (allFinite (left) && allFinite (right));
            EXPECT_TRUE (metersFinite);
            EXPECT_LE (std::max (peak (left), peak (right)), fromDb (ceiling) * (1.0 + 1e-9));
            EXPECT_GT (largestMeter, 400.0f) << "the compressor met the level";
        }
}

TEST (IdrovaneDsp, MonoProcessingRunsTheFirstChannelOnly)
{
    mavelo::Idrovane plugin;
    plugin.prepareToPlay (48000.0, 256);
    auto left = sine (1000.0, 48000.0, 256, 0.5);
    std::vector<double> right (256, 0.25);
    double* channels[2] = { left.data(), right.data() };
    for (int i = 0; i < 20; ++i)
        plugin.process (channels, 1, 256);
    EXPECT_GT (plugin.displayValues[0].load(), 1.0f);
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (double v) { return v == 0.25; }));
}

TEST (IdrovaneDsp, RecoversAfterNonFiniteInput)
{
    IdrovaneRig rig;
    const auto reference = rig.runBoth (sine (1000.0, 48000.0, 9600, 0.3));

    IdrovaneRig hit;
    auto bad = sine (1000.0, 48000.0, 512, 0.3);
    bad[10] = std::numeric_limits<double>::quiet_NaN();
    bad[20] = std::numeric_limits<double>::infinity();
    auto badRight = bad;
    hit.run (bad, badRight, [] (size_t) {});
    EXPECT_TRUE (allFinite (bad));
    const auto after = hit.runBoth (sine (1000.0, 48000.0, 9600, 0.3));
    EXPECT_TRUE (allFinite (after));
    EXPECT_NEAR (rms (after.data() + 4800, 4800), rms (reference.data() + 4800, 4800), 0.02 * rms (reference));
}
