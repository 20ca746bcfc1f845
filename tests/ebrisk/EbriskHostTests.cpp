// Ebrisk loaded from its bundle as a host loads it: the family's shared host checks against the
// product's table, then its latency, its programs and the suppressor heard through the bundle.

#include "HostFixture.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace mavelo::host;

namespace
{
const HostExpectation& ebrisk()
{
    static const HostExpectation e = [] {
        HostExpectation x;
        x.bundlePath = EBRISK_BUNDLE;
        x.className = "Ebrisk";
        x.pluginCode = "Ebzk";
        x.latencySamples = 2048;
        x.params = {
            { "amount", "Reduction", "dB", 0, 40, 12, 0, {}, "12.0 dB", { { 36.9f, "36.9 dB" }, { 0, "0.0 dB" }, { 40, "40.0 dB" } } },
            // Centre 0 lies inside -6 .. 12: the range is skewed so that 0 dB sits mid-travel.
            { "sens", "Sensitivity", "dB", -6, 12, 3, 0, {}, "3.0 dB", { { 6.39f, "6.4 dB" }, { -6, "-6.0 dB" }, { 0, "0.0 dB" } } },
            { "smooth", "Smoothing", "%", 0, 100, 50, 0, {}, "50 %", { { 96.3f, "96.3 %" }, { 0, "0 %" } } },
            { "mode", "Noise Print", "", 0, 2, 0, 0, { "ADAPT", "LEARN", "FREEZE" }, "ADAPT", { { 1, "LEARN" }, { 2, "FREEZE" } } },
            { "out", "Output", "dB", -18, 18, 0, 0, {}, "0.0 dB", { { -18, "-18.0 dB" }, { 4.5f, "4.5 dB" } } },
        };
        x.programs = { {
            { { "amount", 14 }, { "sens", 4 }, { "smooth", 60 } },
            { { "amount", 9 }, { "sens", 2 }, { "smooth", 80 } },
            { { "amount", 20 }, { "sens", 5 }, { "smooth", 40 } },
            { { "amount", 6 }, { "sens", 1 }, { "smooth", 70 } },
            { { "amount", 12 }, { "sens", 3 }, { "smooth", 90 } },
            { { "amount", 24 }, { "sens", 6 }, { "smooth", 55 } },
            { { "amount", 36.9f }, { "sens", 6.39f }, { "smooth", 96.3f } },
        } };
        // Deep reduction with a quick release, so that the gains move on noise.
        x.activeSettings = { { "amount", 20 }, { "sens", 4 }, { "smooth", 30 } };
        // After non-finite input the print re-converges on the steady tone at 3 dB/s.
        x.settleSeconds = 4.0;
        return x;
    }();
    return e;
}

constexpr double toneHz = 937.5; // bin 40 of a 2048-point frame at 48 kHz

// Level in dB of the bin-centred tone in out[from, from + seconds), relative to amplitude.
double toneDb (const juce::AudioBuffer<float>& out, int channel, int from, double seconds, double amplitude,
               double rate = 48000.0)
{
    juce::AudioBuffer<float> part (1, (int) (seconds * rate));
    part.copyFrom (0, 0, out, channel, from, part.getNumSamples());
    return toneLevelDb (part, 0, toneHz, rate, 0) - 20.0 * std::log10 (amplitude);
}
} // namespace

MAVELO_HOST_TESTS (EbriskHost, ebrisk)

TEST (EbriskHost, ReportsOneFrameOfLatencyAtEveryRate)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    const std::pair<double, int> cases[] = { { 44100.0, 2048 }, { 48000.0, 2048 }, { 50000.0, 2048 },
                                             { 96000.0, 4096 }, { 192000.0, 8192 }, { 48000.0, 2048 } };
    for (auto [rate, latency] : cases)
    {
        // The host takes the new latency from the plug-in's restart request on its message thread.
        ASSERT_TRUE (h.prepare (rate, 512));
        EXPECT_TRUE (h.settle ([&] { return h.instance().getLatencySamples() == latency; })) << rate << " Hz";
        EXPECT_EQ (h.instance().getLatencySamples(), latency) << rate << " Hz";

        // The reported latency is the delay the audio has, with nothing reduced.
        h.setOnly ({ { "amount", 0 } });
        auto in = noise (3 * latency, 0.5f, 2, 11);
        const auto out = h.render (in);
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = latency; i < in.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (out.getSample (c, i) - in.getSample (c, i - latency)));
        EXPECT_LT (worst, 1.0e-6f) << rate << " Hz";
        EXPECT_EQ (rmsDb (out, 0, 0, latency / 4), -240.0) << "silence until the first frame";
    }
}

namespace
{
// Unit-sized impulses of either sign at `at`, the right channel's 37 samples later at half the
// size and opposite sign, so that a moved, lost, doubled or swapped impulse shows.
juce::AudioBuffer<float> impulses (int numSamples, const std::vector<int>& at, int channels)
{
    juce::AudioBuffer<float> b (channels, numSamples);
    b.clear();
    for (size_t k = 0; k < at.size(); ++k)
    {
        const float size = (k % 2 ? -1.0f : 1.0f) * (0.5f + 0.5f * (float) ((k * 7) % 11) / 10.0f);
        b.addSample (0, at[k], size);
        if (channels > 1 && at[k] + 37 < numSamples)
            b.addSample (1, at[k] + 37, -0.5f * size);
    }
    return b;
}

// The first sample where out is not `in` delayed by lag (within tol), or -1.
template <typename Sample>
int firstOffTheLag (const juce::AudioBuffer<Sample>& out, const juce::AudioBuffer<float>& in, int lag, double tol)
{
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < in.getNumChannels(); ++c)
            if (std::abs ((double) out.getSample (c, i) - (i >= lag ? (double) in.getSample (c, i - lag) : 0.0)) > tol)
                return i;
    return -1;
}

int loudestSample (const juce::AudioBuffer<float>& b, int channel)
{
    int at = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > std::abs (b.getSample (channel, at)))
            at = i;
    return at;
}

// Prepares at the rate and waits for the host to take the new latency (the plug-in's restart
// request arrives on the message thread); with nothing reduced, processing is a pure delay.
int prepareUnreduced (HostedPlugin& h, double rate, int channels,
                      juce::AudioProcessor::ProcessingPrecision precision = juce::AudioProcessor::singlePrecision)
{
    const int expected = rate > 100000.0 ? 8192 : (rate > 50000.0 ? 4096 : 2048);
    h.prepare (rate, 512, channels);
    h.settle ([&] { return h.instance().getLatencySamples() == expected; });
    h.setOnly ({ { "amount", 0 } });
    h.prepare (rate, 512, channels, precision);
    EXPECT_EQ (h.instance().getLatencySamples(), expected) << rate << " Hz";
    return h.instance().getLatencySamples();
}
} // namespace

// The host delays every other track by the reported latency; a bypassed Ebrisk must keep it,
// or the track jumps ahead of the band (at 48 kHz by 43 ms).
TEST (EbriskHost, BypassDelaysAnImpulseByTheLatencyAtEveryRate)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (double rate : { 48000.0, 96000.0, 192000.0 })
        for (int channels : { 2, 1 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            const int latency = prepareUnreduced (h, rate, channels);
            const auto in = impulses (10000 + latency + 3000, { 10000 }, channels);

            const auto processed = h.render (in);
            h.setBypassed (true);
            h.prepare (rate, 512);
            const auto bypassed = h.render (in);
            h.setBypassed (false);

            for (int c = 0; c < channels; ++c)
            {
                EXPECT_EQ (loudestSample (processed, c), 10000 + latency + 37 * c) << "processing, channel " << c;
                EXPECT_EQ (loudestSample (bypassed, c), 10000 + latency + 37 * c) << "bypassed, channel " << c;
            }
            EXPECT_EQ (firstOffTheLag (processed, in, latency, 1.0e-6), -1);
            EXPECT_EQ (firstOffTheLag (bypassed, in, latency, 0.0), -1) << "bypassed: the input exactly, delayed";
        }
}

// Switched every half second, from processing to bypass and back, the stream stays on one
// timeline: every impulse, also those a switch falls between input and output, comes out once,
// at the lag. Host blocks end at the switches, so each half second ends on a shorter block.
TEST (EbriskHost, BypassToggledEveryHalfSecondKeepsEveryImpulseAtTheLag)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (double rate : { 48000.0, 96000.0, 192000.0 })
        for (auto precision : { juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision })
        {
            const bool isDouble = precision == juce::AudioProcessor::doublePrecision;
            SCOPED_TRACE (juce::String (rate) + " Hz, " + (isDouble ? "double" : "float"));
            const int latency = prepareUnreduced (h, rate, 2, precision);
            const int half = (int) (rate / 2), total = 8 * half;

            std::set<int> places;
            for (int i = 500; i < total - latency - 40; i += 1009)
                places.insert (i);
            // Around each switch: the impulses that leave just before and just after it, and the
            // last one in before it.
            for (int s = half; s < total; s += half)
                for (int i : { s - latency - 1, s - latency, s - 1 })
                    places.insert (i);
            const std::vector<int> at (places.begin(), places.end());
            const auto in = impulses (total, at, 2);

            juce::AudioBuffer<double> out;
            out.makeCopyOf (in);
            for (int s = 0; s < total; s += half)
            {
                h.setBypassed ((s / half) % 2 == 1);
                juce::AudioBuffer<double> part (out.getArrayOfWritePointers(), 2, s, half);
                if (isDouble)
                    h.process (part);
                else
                {
                    juce::AudioBuffer<float> floats;
                    floats.makeCopyOf (part);
                    h.process (floats);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < half; ++i)
                            part.setSample (c, i, (double) floats.getSample (c, i));
                }
            }
            h.setBypassed (false);

            const int wrong = firstOffTheLag (out, in, latency, 1.0e-6);
            EXPECT_EQ (wrong, -1) << "off the lag from sample " << wrong << ", "
                                  << ((wrong / half) % 2 == 1 ? "bypassed" : "processing");
            int found = 0;
            for (int i : at)
                found += std::abs (out.getSample (0, i + latency) - (double) in.getSample (0, i)) < 1.0e-6
                         && std::abs (out.getSample (0, i + latency)) > 0.4;
            EXPECT_EQ (found, (int) at.size()) << "impulses at the lag";
        }
}

// With the suppressor at work the two paths differ, and a hard switch between them would be a
// step in the waveform. The switch crossfades within 20 ms, each sample of the fade lying between
// the processed and the bypassed sound; before and after it the output is exactly one path or
// the other. The product ran on unheard while bypassed, so it comes back as if never bypassed.
TEST (EbriskHost, BypassCrossfadesBetweenTwoPathsThatBothKeepRunning)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    const double rate = 48000.0;
    const int latency = 2048, half = 24000, total = 3 * half, fade = 960;
    auto in = noise (total, 0.1f, 2, 31);
    const auto tone = sine (toneHz, rate, total, 0.3f);
    for (int c = 0; c < 2; ++c)
        in.addFrom (c, 0, tone, c, 0, total);

    auto render = [&] (bool bypassMiddle) {
        h.setOnly ({ { "amount", 20 }, { "smooth", 30 } });
        juce::AudioBuffer<float> out;
        out.makeCopyOf (in);
        for (int s = 0; s < total; s += half)
        {
            h.setBypassed (bypassMiddle && s == half);
            juce::AudioBuffer<float> part (out.getArrayOfWritePointers(), 2, s, half);
            h.process (part);
        }
        h.setBypassed (false);
        return out;
    };
    const auto processed = render (false);
    const auto toggled = render (true);

    ASSERT_GT (std::abs (processed.getSample (0, half) - in.getSample (0, half - latency)), 0.01f)
        << "the two paths differ at the switch";
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        int notBetween = 0;
        for (int i = 0; i < total; ++i)
        {
            const double p = processed.getSample (c, i), t = toggled.getSample (c, i);
            const double d = i >= latency ? in.getSample (c, i - latency) : 0.0;
            const bool inFade = (i >= half && i < half + fade) || (i >= 2 * half && i < 2 * half + fade);
            const bool inBypass = i >= half + fade && i < 2 * half;
            if (inFade)
                notBetween += t < std::min (p, d) - 1.0e-6 || t > std::max (p, d) + 1.0e-6;
            else if (inBypass)
                ASSERT_EQ (t, d) << "bypassed sample " << i;
            else
                ASSERT_NEAR (t, p, 1.0e-6) << "processed sample " << i;
        }
        EXPECT_EQ (notBetween, 0);
        // A fade, not a jump: right after the switch the output is still near the processed sound.
        EXPECT_NEAR (toggled.getSample (c, half), processed.getSample (c, half),
                     0.05 * std::abs (processed.getSample (c, half) - in.getSample (c, half - latency)) + 1.0e-6);
    }
}

TEST (EbriskHost, SensitivityCentresOnZeroAndNoisePrintReadsItsNames)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    auto* sens = h.parameter ("sens");
    auto* mode = h.parameter ("mode");
    ASSERT_NE (sens, nullptr);
    ASSERT_NE (mode, nullptr);
    EXPECT_NEAR (sens->getValueForText ("0"), 0.5f, 1.0e-5);
    EXPECT_EQ (sens->getText (0.5f, 100), "0.0 dB");
    EXPECT_NEAR (h.parameter ("out")->getValueForText ("0"), 0.5f, 1.0e-5) << "Output stays linear";
    EXPECT_NEAR (h.parameter ("amount")->getValueForText ("10"), 0.25f, 1.0e-5) << "Reduction stays linear";

    EXPECT_EQ (mode->getNumSteps(), 3);
    EXPECT_NEAR (mode->getValueForText ("FREEZE"), 1.0f, 1.0e-5);
    EXPECT_NEAR (mode->getValueForText ("Learn"), 0.5f, 1.0e-5);
    EXPECT_NEAR (mode->getValueForText ("adapt"), 0.0f, 1.0e-5);
    EXPECT_EQ (mode->getText (0.74f, 100), "LEARN");
    EXPECT_EQ (mode->getText (0.76f, 100), "FREEZE");
}

TEST (EbriskHost, EveryProgramReturnsToAdaptAndZeroOutput)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    for (int program : { 1, 2, 3, 4, 5, 6, 0 })
    {
        SCOPED_TRACE ("program " + juce::String (program + 1));
        h.apply ({ { "mode", 2 }, { "out", 9 } });
        h.settle ([&] { return h.value ("mode") == 2.0f; });
        ASSERT_TRUE (h.selectProgram (program));
        EXPECT_EQ (h.value ("mode"), 0.0f);
        EXPECT_NEAR (h.value ("out"), 0.0f, 1.0e-3);
    }
    ASSERT_TRUE (h.selectProgram (6));
    EXPECT_NEAR (h.value ("amount"), 36.9f, 1.0e-3);
    EXPECT_NEAR (h.value ("sens"), 6.39f, 1.0e-3);
    EXPECT_NEAR (h.value ("smooth"), 96.3f, 1.0e-2);
}

// A steady tone is noise to this engine: through the bundle it ends at minus the reduction,
// times the output gain.
TEST (EbriskHost, SteadyToneEndsAtMinusReductionPlusOutput)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    h.setOnly ({ { "amount", 15 }, { "mode", 1 }, { "out", 3 } });
    const auto out = h.render (sine (toneHz, 48000.0, 72000, 0.25f));
    EXPECT_NEAR (toneDb (out, 0, 48000, 0.4, 0.25), -12.0, 0.05);
    EXPECT_NEAR (toneDb (out, 1, 48000, 0.4, 0.25), -12.0, 0.05);
}

// Non-finite or overflowing input must not poison the noise print: a tone that starts right
// after such a burst is heard as it would be without it.
TEST (EbriskHost, BurstOfNonFiniteOrHugeInputLeavesTheOutputFiniteAndAudible)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    const double rate = 48000.0;
    const int burstAt = 48000, burstLength = 400, toneAt = 72000, total = 120000;
    auto programme = noise (total, 0.01f, 2, 21);
    const auto tone = sine (toneHz, rate, total, 0.3f);
    for (int c = 0; c < 2; ++c)
        programme.addFrom (c, toneAt, tone, c, toneAt, total - toneAt);

    // Renders in double precision; false when a sample came out non-finite.
    auto renderDouble = [&] (const juce::AudioBuffer<double>& input, juce::AudioBuffer<float>& out) {
        auto& p = h.instance();
        p.releaseResources();
        p.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        p.prepareToPlay (rate, 512);
        juce::AudioBuffer<double> buffer;
        buffer.makeCopyOf (input);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < total; pos += 512)
        {
            juce::AudioBuffer<double> view (buffer.getArrayOfWritePointers(), 2, pos, juce::jmin (512, total - pos));
            p.processBlock (view, midi);
        }
        p.releaseResources();
        p.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
        // The delayed burst itself is beyond float range; only the tone after it is measured.
        out.setSize (2, total);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                out.setSample (c, i, (float) juce::jlimit (-1.0e6, 1.0e6, buffer.getSample (c, i)));
        return finite;
    };

    h.setOnly ({ { "amount", 30 } });
    const auto reference = h.render (programme);
    const double heard = toneDb (reference, 0, toneAt + 4096, 0.3, 0.3);
    ASSERT_GT (heard, -1.0) << "a tone far above the bed passes";

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        bool doubleHost;
        double value;
    };
    for (const auto& c : { Case { "NaN, float host", false, (double) nan }, Case { "infinity, float host", false, (double) inf },
                           Case { "huge samples, double host", true, 1.0e300 } })
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<double> poisoned;
        poisoned.makeCopyOf (programme);
        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = burstAt; i < burstAt + burstLength; ++i)
                poisoned.setSample (c2, i, i % 2 ? c.value : -c.value);

        juce::AudioBuffer<float> out;
        if (c.doubleHost)
            ASSERT_TRUE (renderDouble (poisoned, out));
        else
        {
            out.makeCopyOf (poisoned);
            h.prepare (rate, 512);
            h.process (out);
            ASSERT_TRUE (allFinite (out));
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (toneDb (out, ch, toneAt + 4096, 0.3, 0.3), heard, 0.5) << "channel " << ch;
    }
}

// A track that starts with two seconds of digital silence: the print starts from the first
// sound, so a steady tone is taken for noise as quickly as when it starts the track.
TEST (EbriskHost, SilentLeadInSettlesAsFastAsWithout)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    const double rate = 48000.0;
    const int lead = 188 * 512; // two seconds, ending on a frame boundary like the track start
    const int toneLength = (int) (8.0 * rate);

    // Seconds from the tone's first output sample until its level stays within 0.5 dB of the floor.
    auto settleSeconds = [&] (int silence) {
        h.setOnly ({ { "amount", 12 } });
        juce::AudioBuffer<float> in (2, silence + toneLength);
        in.clear();
        const auto tone = sine (toneHz, rate, toneLength, 0.25f);
        for (int c = 0; c < 2; ++c)
            in.copyFrom (c, silence, tone, c, 0, toneLength);
        const auto out = h.render (in);
        const int step = 2400, first = silence + 2048;
        double settled = -1.0;
        for (int from = first; from + step <= in.getNumSamples(); from += step)
        {
            const bool atFloor = std::abs (toneDb (out, 0, from, step / rate, 0.25) + 12.0) < 0.5;
            if (! atFloor)
                settled = -1.0;
            else if (settled < 0.0)
                settled = (from - first) / rate;
        }
        return settled;
    };

    const double without = settleSeconds (0);
    ASSERT_GT (without, 0.5) << "ADAPT's print needs its rise";
    ASSERT_LT (without, 6.0);
    EXPECT_NEAR (settleSeconds (lead), without, 0.1);
}

TEST (EbriskHost, OpensItsEditor)
{
    HostedPlugin h (ebrisk());
    ASSERT_TRUE (h.loaded()) << h.error();
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.instance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    // The plug-in keeps playing with its editor open.
    h.setOnly ({ { "amount", 15 }, { "mode", 1 } });
    const auto out = h.render (sine (toneHz, 48000.0, 72000, 0.25f));
    EXPECT_NEAR (toneDb (out, 0, 48000, 0.4, 0.25), -15.0, 0.05);
    editor.reset();
}
