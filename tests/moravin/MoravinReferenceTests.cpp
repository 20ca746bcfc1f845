// Moravin's process() against a straightforward per-sample form of the same leveller, kept here
// as the reference the optimised passes must keep matching: standard-library maths, one sample
// at a time through the cell, the shaper, the DC blocker and the mix.
#include "AudioMeasure.h"
#include "ReferenceComparison.h"
#include "Moravin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace mavelo;

struct ReferenceLeveller
{
    double peakReduction = 40.0, makeupDb = 0.0, emphasis = 50.0, drivePercent = 20.0, memoryPercent = 70.0,
           mixPercent = 100.0;
    bool limitMode = false;
    double sampleRate = 48000.0;

    double feedback[2] {}, envelope = 0.0, memory = 0.0;
    AdaaShaper tube[2];
    DcBlocker dcBlock[2];
    Biquad shelf[2];
    double lastReductionDb = 0.0;

    void prepare (double fs)
    {
        sampleRate = fs;
        envelope = memory = 0.0;
        for (int c = 0; c < 2; ++c)
        {
            tube[c].reset();
            dcBlock[c].prepare (fs);
            shelf[c].reset();
            feedback[c] = 0.0;
        }
    }

    void process (double** channels, int numChannels, int numSamples)
    {
        const double dt = 1.0 / sampleRate;
        const double Kd = 0.9 * std::pow (10.0, 0.45 * peakReduction / 20.0);
        for (auto& s : shelf)
            s.setCoefficients (highShelf (std::min (2500.0, 0.49 * sampleRate), 0.7, 0.12 * emphasis, sampleRate));
        const double attack = limitMode ? 0.004 : 0.01;
        const double exponent = limitMode ? 9.0 : 2.0;
        for (auto& t : tube)
            t.setBias (0.15 * drivePercent / 100.0);
        const double D = std::pow (10.0, 0.18 * drivePercent / 20.0);
        const double G = std::pow (10.0, makeupDb / 20.0);
        const double m = mixPercent / 100.0;
        double R = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            double N = 0.0;
            for (int c = 0; c < numChannels; ++c)
                N = std::max (N, std::abs (shelf[c].process (feedback[c])));
            N *= Kd;
            const double tau = N > envelope
                                   ? attack
                                   : 0.06 + (2.5 - 0.06) * (memoryPercent / 100.0) * std::clamp (memory, 0.0, 1.0);
            envelope += dt / (tau + dt) * (N - envelope);
            const double g = 1.0 / (std::pow (envelope, exponent) + 1.0);
            R = std::max (R, -20.0 * std::log10 (std::max (1.0e-12, g)));
            memory += dt / ((envelope > memory ? 1.2 : 6.0) + dt) * (envelope - memory);
            for (int c = 0; c < numChannels; ++c)
            {
                const double x = channels[c][i];
                feedback[c] = g * x;
                const double w = dcBlock[c].process (tube[c].process (g * x * D) / D);
                channels[c][i] = ((w - x) * m + x) * G;
            }
        }
        lastReductionDb = R;
    }
};

struct Setting
{
    const char* name;
    float pr, gain, mode, emph, mem, drive, mix;
};

// Tones, noise and bursts with pauses: the cell attacks, releases with and without memory, and
// the shaper sees both large and small steps.
std::vector<double> programme (int numSamples, int channel)
{
    auto n = measure::noise (numSamples, 0.25, 11u + (unsigned) channel);
    std::vector<double> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / 48000.0;
        const double burst = std::fmod (t, 0.7) < 0.45 ? 1.0 : 0.03;
        out[(size_t) i] = burst * (0.6 * std::sin (2.0 * measure::pi * 180.0 * t + channel)
                                   + 0.3 * std::sin (2.0 * measure::pi * 3100.0 * t) + n[(size_t) i]);
    }
    return out;
}
// The knobs as the plug-in holds them (a normalised float each, read back in its units), into
// the reference.
void takeKnobs (ReferenceLeveller& ref, Moravin& plugin)
{
    const auto value = [&] (const char* id) { return (double) plugin.apvts.getRawParameterValue (id)->load(); };
    ref.peakReduction = value ("pr");
    ref.makeupDb = value ("gain");
    ref.limitMode = value ("mode") > 0.5;
    ref.emphasis = value ("emph");
    ref.memoryPercent = value ("mem");
    ref.drivePercent = value ("drive");
    ref.mixPercent = value ("mix");
}
} // namespace

// Several settings, stereo and mono, in host-sized and uneven calls. The allowance is the block
// shaper's against its per-sample form (8 ulps of the antiderivative over a step of at least
// 1e-5), through the DC blocker and the output gain; the cell itself agrees to rounding.
TEST (MoravinReference, ProcessMatchesTheStraightforwardLeveller)
{
    const Setting settings[] = {
        { "defaults", 40.0f, 0.0f, 0.0f, 50.0f, 70.0f, 20.0f, 100.0f },
        { "limit, deep", 90.0f, 12.0f, 1.0f, 80.0f, 40.0f, 35.0f, 100.0f },
        { "full drive, no emphasis, half mix", 60.0f, 7.0f, 0.0f, 0.0f, 95.0f, 100.0f, 55.0f },
        { "no reduction, no drive", 0.0f, -12.0f, 0.0f, 100.0f, 0.0f, 0.0f, 100.0f },
        { "compress, loud make-up", 75.0f, 30.0f, 0.0f, 30.0f, 100.0f, 60.0f, 80.0f },
    };
    constexpr int length = 48000 + 4321;

    for (const auto& s : settings)
        for (int channels : { 2, 1 })
        {
            SCOPED_TRACE (std::string (s.name) + (channels == 2 ? ", stereo" : ", mono"));
            Moravin plugin;
            const std::pair<const char*, float> values[] = { { "pr", s.pr }, { "gain", s.gain }, { "mode", s.mode },
                                                             { "emph", s.emph }, { "mem", s.mem },
                                                             { "drive", s.drive }, { "mix", s.mix } };
            mavelo::test::setParameters (plugin, values);
            plugin.prepare (48000.0, 512);

            ReferenceLeveller ref;
            takeKnobs (ref, plugin);
            ref.prepare (48000.0);

            const std::vector<double> signal[2] = { programme (length, 0), programme (length, 1) };
            const double G = std::pow (10.0, ref.makeupDb / 20.0);
            const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() / 1.0e-5 * 4.0 * G;
            const double largest = mavelo::test::compareWithReference (plugin, ref, signal, channels, tolerance, [&] {
                EXPECT_NEAR (plugin.displayValues[0].load(), ref.lastReductionDb, 1.0e-4 + 1.0e-6 * ref.lastReductionDb);
            });
            RecordProperty (std::string ("largest difference, ") + s.name + (channels == 2 ? ", stereo" : ", mono"), mavelo::test::differenceText (largest));
        }
}

// Digital silence (the shaper on its midpoint path), a steady level and knobs turned between
// calls: the product must re-derive what it keeps from the knobs whenever one moves.
TEST (MoravinReference, SilenceSteadyInputAndMovingKnobsMatchTheStraightforwardLeveller)
{
    constexpr int length = 48000;
    std::vector<double> signal[2] = { programme (length, 0), programme (length, 1) };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            if (i >= 8000 && i < 20000)
                signal[c][(size_t) i] = 0.0;
            else if (i >= 26000 && i < 30000)
                signal[c][(size_t) i] = c == 0 ? 0.2 : -0.3;
        }

    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        Moravin plugin;
        plugin.prepare (48000.0, 1024);
        ReferenceLeveller ref;
        ref.prepare (48000.0);

        // Knob settings the calls step through, one knob moving at a time, set on both sides as the
        // plug-in reads them.
        struct Knobs
        {
            float pr, gain, emph, drive, mem;
        };
        const Knobs knobs[] = { { 40.0f, 0.0f, 50.0f, 20.0f, 70.0f }, { 75.0f, 0.0f, 50.0f, 20.0f, 70.0f },
                                { 75.0f, 6.0f, 50.0f, 20.0f, 70.0f }, { 75.0f, 6.0f, 90.0f, 20.0f, 70.0f },
                                { 75.0f, 6.0f, 90.0f, 60.0f, 70.0f }, { 75.0f, 6.0f, 90.0f, 60.0f, 95.0f },
                                { 20.0f, 6.0f, 90.0f, 60.0f, 95.0f }, { 20.0f, -3.0f, 90.0f, 60.0f, 95.0f },
                                { 20.0f, -3.0f, 0.0f, 60.0f, 95.0f }, { 20.0f, -3.0f, 0.0f, 0.0f, 95.0f } };
        int call = 0;
        const auto apply = [&] {
            const auto& k = knobs[(call++ / 2) % (int) std::size (knobs)];
            const std::pair<const char*, float> values[] = { { "pr", k.pr }, { "gain", k.gain }, { "emph", k.emph },
                                                             { "drive", k.drive }, { "mem", k.mem } };
            mavelo::test::setParameters (plugin, values);
            takeKnobs (ref, plugin);
        };
        apply();

        const double tolerance = 8.0 * std::numeric_limits<double>::epsilon() / 1.0e-5 * 4.0 * std::pow (10.0, 6.0 / 20.0);
        mavelo::test::compareWithReference (plugin, ref, signal, channels, tolerance, [&] {
            EXPECT_NEAR (plugin.displayValues[0].load(), ref.lastReductionDb, 1.0e-4 + 1.0e-6 * ref.lastReductionDb);
            apply();
        });
    }
}
