// Idrovane's process() against a straightforward per-sample form of the same compressor, kept
// here as the reference the optimised passes must keep matching: standard-library maths, one
// sample at a time through the followers, the gain terms, the smoother and the ceiling.
#include "AudioMeasure.h"
#include "ReferenceComparison.h"
#include "Idrovane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace mavelo;

struct ReferenceCompressor
{
    double compressPercent = 50.0, gateDb = -60.0, energyPercent = 30.0, releaseMs = 120.0, ceilingDb = -1.0,
           outDb = 0.0;
    double sampleRate = 48000.0;

    EnvelopeFollower fastEnv, slowEnv, levelEnv;
    double smoothedGainDb = 0.0;
    AdaaShaper ceilingShaper[2];
    double meters[3] {};

    void prepare (double fs)
    {
        sampleRate = fs;
        fastEnv.reset();
        slowEnv.reset();
        levelEnv.reset();
        smoothedGainDb = 0.0;
        ceilingShaper[0].reset();
        ceilingShaper[1].reset();
    }

    void process (double** channels, int numChannels, int numSamples)
    {
        const double fs = sampleRate;
        fastEnv.setTimes (0.0005, 0.03, fs);
        slowEnv.setTimes (0.025, 0.25, fs);
        levelEnv.setTimes (0.003, 0.001 * releaseMs, fs);
        const double threshold = -0.4 * compressPercent;
        const double slope = -(1.0 - 1.0 / std::max (1.0, 2.0 + 0.04 * compressPercent));
        const auto knee = [slope] (double over) {
            if (std::abs (over) <= 3.0)
                return slope * (over + 3.0) * (over + 3.0) / 12.0;
            return over > 0.0 ? slope * over : 0.0;
        };
        const double makeupGain = std::pow (10.0, (-0.3 * knee (-12.0 - threshold) + outDb) / 20.0);
        const double ceilingGain = std::pow (10.0, ceilingDb / 20.0);
        const double smoothing = std::exp (-1.0 / (0.002 * fs));
        const auto db = [] (double e) { return 20.0 * std::log10 (std::max (e, 1.0e-12)); };
        meters[0] = meters[1] = meters[2] = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            double p = 0.0;
            for (int c = 0; c < numChannels; ++c)
                p = std::max (p, std::abs (channels[c][i]));
            const double level = db (levelEnv.process (p));
            const double gateGain = gateDb > level ? std::max (2.0 * (level - gateDb), -40.0) : 0.0;
            const double difference = db (fastEnv.process (p)) - db (slowEnv.process (p));
            const double lift = std::min (9.0, std::max (0.0, difference) * energyPercent / 100.0 * 0.6);
            const double compGain = knee (level + lift - threshold);
            const double target = gateGain + lift + compGain;
            smoothedGainDb = target + (smoothedGainDb - target) * smoothing;
            const double gain = std::pow (10.0, smoothedGainDb / 20.0);
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] = ceilingShaper[c].process (channels[c][i] * gain * makeupGain / ceilingGain) * ceilingGain;
            meters[0] = std::max (meters[0], -compGain);
            meters[1] = std::max (meters[1], -gateGain);
            meters[2] = std::max (meters[2], lift);
        }
    }
};

struct Setting
{
    const char* name;
    float comp, gate, energy, rel, ceil, out;
};

// A voice-like programme: syllables of tones and noise with pauses, so that the gate closes and
// opens, the lift rides the onsets and the compressor and the ceiling both work.
std::vector<double> programme (int numSamples, int channel)
{
    auto n = measure::noise (numSamples, 0.2, 21u + (unsigned) channel);
    std::vector<double> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / 48000.0;
        const double phase = std::fmod (t, 0.31) / 0.31;
        const double syllable = phase < 0.6 ? std::sin (measure::pi * phase / 0.6) : 0.0003;
        out[(size_t) i] = syllable * (0.7 * std::sin (2.0 * measure::pi * 220.0 * t + channel)
                                      + 0.25 * std::sin (2.0 * measure::pi * 2650.0 * t) + n[(size_t) i]);
    }
    return out;
}
// The knobs as the plug-in holds them (a normalised float each, read back in its units), into
// the reference.
void takeKnobs (ReferenceCompressor& ref, Idrovane& plugin)
{
    const auto value = [&] (const char* id) { return (double) plugin.apvts.getRawParameterValue (id)->load(); };
    ref.compressPercent = value ("comp");
    ref.gateDb = value ("gate");
    ref.energyPercent = value ("energy");
    ref.releaseMs = value ("rel");
    ref.ceilingDb = value ("ceil");
    ref.outDb = value ("out");
}
} // namespace

// Several settings, stereo and mono, in host-sized and uneven calls. The allowance is the block
// shaper's against its per-sample form (8 ulps of the antiderivative over a step of at least
// 1e-5) at the ceiling's level; the gain computer agrees to rounding.
TEST (IdrovaneReference, ProcessMatchesTheStraightforwardCompressor)
{
    const Setting settings[] = {
        { "defaults", 50.0f, -60.0f, 30.0f, 120.0f, -1.0f, 0.0f },
        { "everything at the top", 100.0f, -20.0f, 100.0f, 20.0f, -12.0f, 18.0f },
        { "no compression, no lift", 0.0f, -90.0f, 0.0f, 1000.0f, 0.0f, -18.0f },
        { "vocal, loud", 75.0f, -45.0f, 50.0f, 80.0f, -2.0f, 9.0f },
    };
    constexpr int length = 48000 + 4321;

    for (const auto& s : settings)
        for (int channels : { 2, 1 })
        {
            SCOPED_TRACE (std::string (s.name) + (channels == 2 ? ", stereo" : ", mono"));
            Idrovane plugin;
            const std::pair<const char*, float> values[] = { { "comp", s.comp }, { "gate", s.gate },
                                                             { "energy", s.energy }, { "rel", s.rel },
                                                             { "ceil", s.ceil }, { "out", s.out } };
            mavelo::test::setParameters (plugin, values);
            plugin.prepare (48000.0, 512);

            ReferenceCompressor ref;
            takeKnobs (ref, plugin);
            ref.prepare (48000.0);

            const std::vector<double> signal[2] = { programme (length, 0), programme (length, 1) };
            const double ceilingGain = std::pow (10.0, ref.ceilingDb / 20.0);
            const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() / 1.0e-5 * 4.0 * ceilingGain;
            const double largest = mavelo::test::compareWithReference (plugin, ref, signal, channels, tolerance, [&] {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR (plugin.displayValues[k].load(), ref.meters[k], 1.0e-4 + 1.0e-6 * ref.meters[k]) << "meter " << k;
            });
            RecordProperty (std::string ("largest difference, ") + s.name + (channels == 2 ? ", stereo" : ", mono"), mavelo::test::differenceText (largest));
        }
}

// The shared chain called directly, with a release shorter than the level follower's 3 ms
// attack, which no product's parameters reach: the followers then take their general step.
TEST (IdrovaneReference, AReleaseFasterThanTheAttackMatchesTheStraightforwardCompressor)
{
    struct Chain
    {
        VocalCompressorSettings settings { -50.0, 40.0, 70.0, 1.0, -1.0, 0.0 };
        EnvelopeFollower fast, slow, level;
        double smoothedGainDb = 0.0;
        AdaaShaper clipper[2];
        VocalCompressorMeters meters;

        void process (double** channels, int numChannels, int numSamples)
        {
            VocalCompressorState state { fast, slow, level, smoothedGainDb, clipper };
            meters = vocalcompressor::process (settings, state, 48000.0, channels, numChannels, numSamples);
        }
    } chain;

    ReferenceCompressor ref;
    ref.gateDb = chain.settings.gateDb;
    ref.energyPercent = chain.settings.energyPercent;
    ref.compressPercent = chain.settings.compressPercent;
    ref.releaseMs = chain.settings.releaseMs;
    ref.ceilingDb = chain.settings.ceilingDb;
    ref.prepare (48000.0);

    constexpr int length = 24000 + 77;
    const std::vector<double> signal[2] = { programme (length, 0), programme (length, 1) };
    const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() / 1.0e-5 * 4.0 * std::pow (10.0, -1.0 / 20.0);
    mavelo::test::compareWithReference (chain, ref, signal, 2, tolerance, [&] {
        EXPECT_NEAR (chain.meters.compressionDb, ref.meters[0], 1.0e-4 + 1.0e-6 * ref.meters[0]);
        EXPECT_NEAR (chain.meters.gateDb, ref.meters[1], 1.0e-4 + 1.0e-6 * ref.meters[1]);
        EXPECT_NEAR (chain.meters.liftDb, ref.meters[2], 1.0e-4 + 1.0e-6 * ref.meters[2]);
    });
}

// Digital silence long enough to settle (the gate shut, the ceiling at rest), a steady level and
// knobs turned between calls: the product must re-derive what it keeps from the knobs whenever
// one moves, and settled silence must leave the state the full path would.
TEST (IdrovaneReference, SilenceSteadyInputAndMovingKnobsMatchTheStraightforwardCompressor)
{
    // Two seconds of silence, long enough for the level to fall under the gate's floor.
    constexpr int length = 3 * 48000;
    std::vector<double> signal[2] = { programme (length, 0), programme (length, 1) };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            if (i >= 8000 && i < 8000 + 2 * 48000)
                signal[c][(size_t) i] = 0.0;
            else if (i >= 110000 && i < 114000)
                signal[c][(size_t) i] = c == 0 ? 0.5 : -0.6;
        }

    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        Idrovane plugin;
        plugin.prepare (48000.0, 1024);
        ReferenceCompressor ref;
        ref.prepare (48000.0);

        // Knob settings the calls step through, one knob moving at a time.
        struct Knobs
        {
            float comp, rel, ceil, out, gate;
        };
        const Knobs knobs[] = { { 50.0f, 120.0f, -1.0f, 0.0f, -60.0f },  { 85.0f, 120.0f, -1.0f, 0.0f, -60.0f },
                                { 85.0f, 40.0f, -1.0f, 0.0f, -60.0f },   { 85.0f, 40.0f, -6.0f, 0.0f, -60.0f },
                                { 85.0f, 40.0f, -6.0f, 9.0f, -60.0f },   { 85.0f, 40.0f, -6.0f, 9.0f, -30.0f },
                                { 20.0f, 40.0f, -6.0f, 9.0f, -30.0f },   { 20.0f, 600.0f, -6.0f, 9.0f, -30.0f },
                                { 20.0f, 600.0f, 0.0f, 9.0f, -30.0f },   { 20.0f, 600.0f, 0.0f, -6.0f, -30.0f } };
        int call = 0;
        const auto apply = [&] {
            const auto& k = knobs[(call++ / 2) % (int) std::size (knobs)];
            const std::pair<const char*, float> values[] = { { "comp", k.comp }, { "rel", k.rel }, { "ceil", k.ceil },
                                                             { "out", k.out }, { "gate", k.gate } };
            mavelo::test::setParameters (plugin, values);
            takeKnobs (ref, plugin);
        };
        apply();

        const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() / 1.0e-5 * 4.0;
        mavelo::test::compareWithReference (plugin, ref, signal, channels, tolerance, [&] {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR (plugin.displayValues[k].load(), ref.meters[k], 1.0e-4 + 1.0e-6 * ref.meters[k]) << "meter " << k;
            apply();
        });
    }
}
