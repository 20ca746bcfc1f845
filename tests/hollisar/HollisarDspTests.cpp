// The equaliser in-process: its description, its audio measured with sines through
// processBlock, the response curve against those measurements, and the chunking and
// recovery behaviour a host cannot reach through the VST3 wrapper.

#include "AudioMeasure.h"
#include "Hollisar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using mavelo::Hollisar;
namespace measure = mavelo::measure;

namespace
{
// Takes the value in the parameter's own units and sends it through the normalised 0 to 1 range as
// a host would. That float round trip is why some tests allow a small tolerance on frequencies.
// The assertion leaves only this helper on an unknown id; the calling test carries on, already
// marked as failed.
void set (Hollisar& h, const juce::String& id, float value)
{
    auto* p = h.apvts.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void setAll (Hollisar& h, std::initializer_list<std::pair<const char*, float>> settings)
{
    for (auto& [id, v] : settings)
        set (h, id, v);
}

// Stereo processBlock over a whole signal in host blocks of blockSize.
template <typename Sample>
void runStereo (Hollisar& h, juce::AudioBuffer<Sample>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += blockSize)
    {
        // The last block is whatever remains: 1000 samples in blocks of 512 run as 512 and 488.
        // Each view points into the caller's buffer, so the signal is processed in place.
        const int len = std::min (blockSize, buffer.getNumSamples() - pos);
        juce::AudioBuffer<Sample> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, len);
        h.processBlock (view, midi);
    }
}

juce::AudioBuffer<double> stereoOf (const std::vector<double>& signal)
{
    juce::AudioBuffer<double> b (2, (int) signal.size());
    for (int c = 0; c < 2; ++c)
        b.copyFrom (c, 0, signal.data(), (int) signal.size());
    return b;
}

// Steady-state gain of a sine through both channels of the processor; the channels must agree.
double measuredGainDb (Hollisar& h, double hz, double fs)
{
    // The first 0.3 s lets the filters' transients die away and is not measured; the next 0.3 s
    // is. At 48 kHz that is 14400 samples each. The sine's amplitude of 0.25 is divided out at the
    // end, so an untouched signal reads 0 dB.
    const int settle = (int) (0.3 * fs), count = (int) (0.3 * fs);
    auto buffer = stereoOf (measure::sine (hz, fs, settle + count, 0.25));
    runStereo (h, buffer, 512);
    const double left = measure::toneAmplitude (buffer.getReadPointer (0) + settle, (size_t) count, hz, fs);
    const double right = measure::toneAmplitude (buffer.getReadPointer (1) + settle, (size_t) count, hz, fs);
    EXPECT_NEAR (measure::toDb (left), measure::toDb (right), 1.0e-9) << "channels differ at " << hz;
    return measure::toDb (left / 0.25);
}

// Returns an instance at its default settings with the rate already in place; tests change
// parameters afterwards, so those changes have to take effect without another prepare.
std::unique_ptr<Hollisar> prepared (double fs = 48000.0, int block = 512)
{
    auto h = std::make_unique<Hollisar>();
    h->setRateAndBufferSizeDetails (fs, block); // as the wrapper does before preparing
    h->prepareToPlay (fs, block);
    return h;
}

double maxDifference (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    double d = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return d;
}
} // namespace

TEST (HollisarDescription, FieldsAndOneSharedCopy)
{
    const auto& s = Hollisar::makeSpec();
    EXPECT_EQ (s.name, "HOLLISAR");
    EXPECT_EQ (s.slug, "hollisar");
    EXPECT_EQ (s.kind, "six-band equaliser");
    EXPECT_EQ (s.tagline, "juicy bells on the 3-6-9 grid");
    const std::array<std::uint32_t, 6> colours { 0xFFFF4F7Bu, 0xFF3ED16Bu, 0xFF1B1030u, 0xFF1A7A34u, 0xFF1B1030u, 0xFF2A0D18u };
    EXPECT_EQ (s.colours, colours);
    EXPECT_EQ (s.displayKind, mavelo::DisplayKind::curve);
    EXPECT_EQ (s.groups.joinIntoString ("|"), "Low Shelf|Bell 2|Bell 3|Bell 4|Bell 5|High Shelf|Global");
    EXPECT_TRUE (s.numberedMarkers);
    EXPECT_FALSE (s.monoToStereo);
    EXPECT_FALSE (s.paletteRing);
    EXPECT_EQ (s.bandMeterCount, 0);
    EXPECT_TRUE (s.meterLabels.isEmpty());
    ASSERT_EQ (s.params.size(), 20u);
    // Groups and the geometric-mean centres of the frequency controls.
    const float centres[] = { 141.421f, 565.685f, 565.685f, 565.685f, 2000.0f, 4472.14f };
    // Band b owns three consecutive parameters from index 3b: frequency, gain and Q. Low cut and
    // output follow at 18 and 19. Each expected centre is the square root of minimum times
    // maximum, so band 1, from 20 to 1000 Hz, gives 141.421.
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_NEAR (s.params[(size_t) (3 * b)].centre, centres[b], 0.01f) << b;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (s.params[(size_t) (3 * b + k)].group, b);
    }
    EXPECT_EQ (s.params[18].group, 6);
    EXPECT_EQ (s.params[19].group, 6);

    auto a = std::make_unique<Hollisar>();
    auto b = std::make_unique<Hollisar>();
    // Compares pointers, not contents: both instances must refer to the same description.
    // Destroying the first and then reading through the second shows that no instance owns it.
    EXPECT_EQ (a->spec, b->spec);
    EXPECT_EQ (a->getName(), "HOLLISAR");
    a.reset();
    EXPECT_EQ (b->spec->params.size(), 20u) << "the description outlives one instance";
    EXPECT_EQ (b->getParameters().size(), 20);
}

TEST (HollisarDescription, ProgramSevenClampsQ4AndProgramsFallBackToDefaults)
{
    Hollisar h;
    // Program numbers count from 0 here, while the failure message below counts from 1. Loading
    // the program that moves f1 to 60 first matters: without it, f1 would still sit at its default
    // and the return to 39.6 would prove nothing.
    h.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (h.rawValues[0]->load(), 60.0f);
    h.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (h.rawValues[0]->load(), 39.6f) << "program 1 does not list f1";
    EXPECT_FLOAT_EQ (h.rawValues[1]->load(), -2.0f);
    h.setCurrentProgram (6);
    // Indexes 11, 5 and 8 are the Q of bands 4, 2 and 3. The program asks for 9.63 on band 4,
    // which ends at the maximum of 8, while 3.96 and 6.39 are in range and pass through.
    EXPECT_FLOAT_EQ (h.rawValues[11]->load(), 8.0f);
    EXPECT_NEAR (h.rawValues[5]->load(), 3.96f, 1.0e-5f);
    EXPECT_NEAR (h.rawValues[8]->load(), 6.39f, 1.0e-5f);
}

TEST (HollisarDsp, ResponseCurveAgreesWithMeasuredSines)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        auto h = prepared (fs);
        // All six bands, the low cut and the output are active together, so an error in any one
        // stage or in how the stages combine shows up as a gap between curve and sound. Q of band
        // 5 is not listed and stays at its default.
        setAll (*h, { { "f1", 120 }, { "g1", 4 }, { "q1", 0.9f }, { "f2", 300 }, { "g2", -5 }, { "q2", 2.5f },
                      { "f3", 1100 }, { "g3", 7 }, { "q3", 0.6f }, { "f4", 2500 }, { "g4", -9 }, { "q4", 6 },
                      { "f5", 6000 }, { "g5", 3 }, { "f6", 11000 }, { "g6", -4 }, { "q6", 1.4f },
                      { "hp", 55 }, { "out", 1.5f } });
        for (double hz : { 30.0, 55.0, 120.0, 300.0, 700.0, 1100.0, 2500.0, 4000.0, 6000.0, 11000.0, 18000.0 })
            EXPECT_NEAR (measuredGainDb (*h, hz, fs), h->responseDb (hz), 0.05) << hz << " Hz at " << fs;
    }
}

TEST (HollisarDsp, ResponseCurveFigures)
{
    Hollisar fresh; // before the host sets a rate the curve is drawn at 48 kHz
    set (fresh, "hp", 100);
    // The low cut is two Butterworth stages in series, each 3.01 dB down at the cutoff, hence
    // -6.02 dB.
    EXPECT_NEAR (fresh.responseDb (100.0), -6.02, 0.01);
    auto at48 = prepared (48000.0);
    auto at22 = prepared (22050.0);
    set (*at48, "hp", 100);
    set (*at22, "hp", 100);
    EXPECT_DOUBLE_EQ (fresh.responseDb (3000.0), at48->responseDb (3000.0));
    set (fresh, "g6", 6);
    set (*at48, "g6", 6);
    set (*at22, "g6", 6);
    EXPECT_DOUBLE_EQ (fresh.responseDb (9000.0), at48->responseDb (9000.0));
    // At 22050 Hz the half rate is 11025 Hz, so 9000 Hz lies close to it and the digital shelf
    // departs clearly from its 48 kHz shape. A curve that ignored the prepared rate would give
    // equal figures here.
    EXPECT_GT (std::abs (at22->responseDb (9000.0) - at48->responseDb (9000.0)), 0.1) << "rate not used";

    Hollisar neutral;
    set (neutral, "out", 6);
    for (double hz : { 20.0, 1000.0, 20000.0 })
        EXPECT_DOUBLE_EQ (neutral.responseDb (hz), 6.0);
    set (neutral, "hp", 10.5f);
    // The low cut runs only above 10.5 Hz, so exactly 10.5 leaves just the 6 dB of output gain in
    // the curve, even at 10 Hz.
    EXPECT_DOUBLE_EQ (neutral.responseDb (10.0), 6.0) << "10.5 Hz is off";
    EXPECT_TRUE (neutral.hasResponseCurve());
}

TEST (HollisarDsp, FrequencyAboveTheClampIsDesignedAtTheClampWithItsMarkerUnclamped)
{
    auto high = prepared (32000.0);
    auto clamp = prepared (32000.0);
    setAll (*high, { { "f6", 20000 }, { "g6", 9 }, { "f5", 20000 }, { "g5", -6 } });
    // Filters are designed no higher than 0.49 of the sample rate: 0.49 x 32000 = 15680 Hz. Asking
    // for 20000 must therefore sound the same as asking for 15680, while the markers still report
    // the requested 20000.
    setAll (*clamp, { { "f6", 15680 }, { "g6", 9 }, { "f5", 15680 }, { "g5", -6 } });
    auto a = stereoOf (measure::noise (8000, 0.3));
    auto b = a;
    runStereo (*high, a, 512);
    runStereo (*clamp, b, 512);
    // 15680 Hz arrives through the float parameter within a few thousandths of a hertz.
    EXPECT_LT (maxDifference (a, b), 1.0e-5);
    EXPECT_NEAR (high->responseDb (9000.0), clamp->responseDb (9000.0), 1.0e-4);
    const auto markers = high->curveMarkers();
    ASSERT_EQ (markers.size(), 6u);
    EXPECT_DOUBLE_EQ (markers[5], 20000.0);
    EXPECT_DOUBLE_EQ (markers[4], 20000.0);
    EXPECT_NEAR (markers[0], 39.6, 1.0e-4);
    EXPECT_DOUBLE_EQ (markers[1], 396.0);
}

TEST (HollisarDsp, NeutralIsBitTransparentInBothPrecisions)
{
    auto h = prepared();
    set (*h, "hp", 10.5f);
    auto input = stereoOf (measure::noise (5000, 0.9, 3));
    auto out = input;
    runStereo (*h, out, 512);
    // Exact equality is wanted: with every band at 0 dB, the low cut off and the output at 0 dB,
    // even a rounding error in the last bit would count as a change.
    EXPECT_EQ (maxDifference (out, input), 0.0);

    juce::AudioBuffer<float> f (2, 5000), fIn;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            f.setSample (c, i, (float) input.getSample (c, i));
    fIn.makeCopyOf (f);
    runStereo (*h, f, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (f.getSample (c, i), fIn.getSample (c, i));
}

TEST (HollisarDsp, FloatAndDoubleBuffersAgree)
{
    auto d = prepared();
    auto f = prepared();
    for (auto* h : { d.get(), f.get() })
        setAll (*h, { { "g2", 6 }, { "g5", -4 }, { "hp", 80 }, { "out", -2 } });
    auto input = stereoOf (measure::noise (6000, 0.5, 4));
    juce::AudioBuffer<float> fb;
    // The float copy has to be taken before the double run, because runStereo overwrites its
    // input.
    fb.makeCopyOf (input);
    runStereo (*d, input, 512);
    runStereo (*f, fb, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            ASSERT_NEAR (fb.getSample (c, i), input.getSample (c, i), 1.0e-6);
}

TEST (HollisarDsp, ZeroDecibelBandStopsAtOnceAndResumesFromItsState)
{
    auto h = prepared();
    auto reference = prepared();
    set (*h, "g3", 6);
    set (*reference, "g3", 6);
    auto first = stereoOf (measure::sine (639.0, 48000.0, 700, 0.5));
    auto second = stereoOf (measure::noise (700, 0.4, 6));
    auto refFirst = first, refSecond = second;
    // Both instances hear the same 700 samples with band 3 at +6 dB and so reach the same filter
    // state. Only the first then gets 300 samples at 0 dB. If that stretch advanced or cleared the
    // state, the final 700 samples would differ from the reference, which never heard it.
    runStereo (*h, first, 700);
    runStereo (*reference, refFirst, 700);

    set (*h, "g3", 0);
    auto between = stereoOf (measure::noise (300, 0.7, 8));
    auto passed = between;
    runStereo (*h, passed, 300);
    EXPECT_EQ (maxDifference (passed, between), 0.0) << "a 0 dB band filters nothing";

    set (*h, "g3", 6);
    runStereo (*h, second, 700);
    runStereo (*reference, refSecond, 700);
    EXPECT_EQ (maxDifference (second, refSecond), 0.0) << "the band continues from the state it kept";
}

TEST (HollisarDsp, LowCutOffFreezesItsStages)
{
    auto h = prepared();
    set (*h, "hp", 200);
    auto a = stereoOf (measure::noise (512, 0.5, 9));
    runStereo (*h, a, 512);
    const double s1 = h->sections[0][Hollisar::lowCutStage1].s1;
    // A nonzero state is required first; otherwise the later check that it stayed frozen would
    // pass on a filter that had never run.
    ASSERT_NE (s1, 0.0);
    set (*h, "hp", 10);
    auto b = stereoOf (measure::noise (512, 0.5, 10));
    auto bIn = b;
    runStereo (*h, b, 512);
    EXPECT_EQ (maxDifference (b, bIn), 0.0);
    // Switching the low cut off neither advances nor clears its state; only the prepare below sets
    // it back to zero.
    EXPECT_EQ (h->sections[0][Hollisar::lowCutStage1].s1, s1);
    h->prepareToPlay (48000.0, 512);
    EXPECT_EQ (h->sections[0][Hollisar::lowCutStage1].s1, 0.0) << "prepare clears every state";
}

TEST (HollisarDsp, MonoChunkUsesOnlyTheFirstChannel)
{
    auto h = prepared();
    setAll (*h, { { "g2", 5 }, { "hp", 60 } });
    std::vector<double> left = measure::noise (256, 0.5, 12), right (256, 0.0);
    double* channels[2] = { left.data(), right.data() };
    // Calls the hook directly with a channel count of 1, though two pointers are supplied. The
    // second channel's samples and all its filter states must stay at zero.
    h->process (channels, 1, 256);
    EXPECT_NE (h->sections[0][1].s1, 0.0);
    for (auto& s : h->sections[1])
        EXPECT_TRUE (s.s1 == 0.0 && s.s2 == 0.0);
    for (double v : right)
        ASSERT_EQ (v, 0.0);

    // No channels or no samples: nothing is touched.
    const auto leftBefore = left;
    const double state = h->sections[0][1].s1;
    h->process (channels, 0, 256);
    h->process (channels, 2, 0);
    EXPECT_EQ (left, leftBefore);
    EXPECT_EQ (h->sections[0][1].s1, state);
}

TEST (HollisarDsp, HostBlocksLongerThanThePreparedMaximum)
{
    // Hosts through the VST3 wrapper never send these; a direct caller may.
    auto chunked = prepared (48000.0, 256);
    auto whole = prepared (48000.0, 8192);
    for (auto* h : { chunked.get(), whole.get() })
        setAll (*h, { { "g1", 4 }, { "g4", -6 }, { "q4", 4 }, { "hp", 90 }, { "out", 3 } });
    auto a = stereoOf (measure::noise (8192 + 1000, 0.4, 13));
    auto b = a;
    // The first instance gets all 9192 samples in one call though it was prepared for 256; the
    // second gets 8192 and then 1000, both within its limit. The outputs must match to the bit, so
    // splitting a long block may not alter filter state or settings at the seams.
    runStereo (*chunked, a, 8192 + 1000);
    runStereo (*whole, b, 8192);
    EXPECT_EQ (maxDifference (a, b), 0.0);
}

TEST (HollisarDsp, RecoversFromAnOverflowingInput)
{
    // The processing frame never passes such samples on; the hook itself still recovers.
    auto h = prepared();
    auto reference = prepared();
    for (auto* p : { h.get(), reference.get() })
        for (int b = 1; b <= 6; ++b)
            set (*p, "g" + juce::String (b), 18);
    const int n = 512 * 6;
    const auto sine = measure::sine (1000.0, 48000.0, n, 0.25);
    std::vector<double> left = sine, right = sine, refLeft = sine, refRight = sine;
    for (int i = 0; i < 512; ++i)
        left[(size_t) i] = i % 2 ? 1.0e308 : -1.0e308; // finite, but overflows in the filters
    for (int pos = 0; pos < n; pos += 512)
    {
        double* channels[2] = { left.data() + pos, right.data() + pos };
        double* refChannels[2] = { refLeft.data() + pos, refRight.data() + pos };
        h->process (channels, 2, 512);
        reference->process (refChannels, 2, 512);
        // The states are checked after each chunk, the overflowing one included, because a single
        // infinity or NaN left in a recursive filter would feed back into all later output.
        for (auto& s : h->sections[0])
            ASSERT_TRUE (std::isfinite (s.s1) && std::isfinite (s.s2)) << "after the chunk at " << pos;
    }
    EXPECT_EQ (right, refRight) << "the other channel is untouched";
    // A few chunks later the left channel sounds as if nothing had happened.
    double d = 0.0;
    // Only samples from 2048 on are compared. The bad input ends at 512, which leaves three clean
    // chunks for the left channel to converge on the reference.
    for (int i = 512 * 4; i < n; ++i)
    {
        // This check cannot be dropped: std::max (d, NaN) keeps d, so a NaN would slip past the
        // comparison below.
        ASSERT_TRUE (std::isfinite (left[(size_t) i]));
        d = std::max (d, std::abs (left[(size_t) i] - refLeft[(size_t) i]));
    }
    EXPECT_LT (d, 1.0e-3);
}

namespace
{
// The equaliser written out plainly: every chunk reads the live parameters and designs every
// section afresh, then runs low cut (when on), the bands not at 0 dB, the output gain.
struct PlainEqualiser
{
    // Per channel, slots 0 to 5 are the bands and 6 and 7 the two low cut stages. States carry
    // over between chunks and are reset only in prepare.
    mavelo::Biquad sections[2][8];
    double fs = 48000.0;

    void prepare (double rate)
    {
        fs = rate;
        for (auto& channel : sections)
            for (auto& s : channel)
                s.reset();
    }

    void process (const Hollisar& h, double** x, int numChannels, int n)
    {
        // Settings come straight from the processor under test, so its parameters must be set for
        // a chunk before this runs. The two can then never disagree about values, only about how
        // they are used.
        auto raw = [&] (int i) { return (double) h.rawValues[(size_t) i]->load(); };
        for (int b = 0; b < 6; ++b)
        {
            const double f = mavelo::designFrequency (raw (3 * b), fs), g = raw (3 * b + 1), q = raw (3 * b + 2);
            const auto c = b == 0 ? mavelo::lowShelf (f, q, g, fs)
                         : b == 5 ? mavelo::highShelf (f, q, g, fs) : mavelo::peaking (f, q, g, fs);
            sections[0][b].setCoefficients (c);
            sections[1][b].setCoefficients (c);
        }
        const double lowCut = raw (18);
        const auto cut = mavelo::highPass (mavelo::designFrequency (std::max (10.0, lowCut), fs), mavelo::butterworthQ, fs);
        for (auto& channel : sections)
        {
            channel[6].setCoefficients (cut);
            channel[7].setCoefficients (cut);
        }
        // The results are compared bit for bit, so the form of the arithmetic counts: 0.05 x dB
        // and dB / 20 can round differently. An output of -1.5 dB gives a factor of about 0.841.
        const double gain = std::pow (10.0, 0.05 * raw (19));
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
            {
                double v = x[c][i];
                if (lowCut > 10.5)
                    v = sections[c][7].process (sections[c][6].process (v));
                // A band at exactly 0 dB is skipped rather than run with flat coefficients, so its
                // state stands still until its gain returns.
                for (int b = 0; b < 6; ++b)
                    if (raw (3 * b + 1) != 0.0)
                        v = sections[c][b].process (v);
                x[c][i] = v * gain;
            }
    }
};
} // namespace

TEST (HollisarDsp, AutomationSoundsAsIfEveryChunkWereDesignedAfresh)
{
    // The processor keeps its designs while the settings stand still; that must be inaudible.
    struct Step
    {
        std::vector<std::pair<const char*, float>> settings;
        int length, channels;
        double prepareAt; // 0: no prepare before this chunk
    };
    // Settings persist from step to step, so an empty list replays the previous ones and exercises
    // the kept designs. The single-channel step changes hp and q6 while the right channel is idle;
    // the stereo step after it shows whether that channel received the new designs too. The last
    // step changes nothing but the rate, to 96 kHz, which alone must force a redesign.
    const std::vector<Step> steps {
        { { { "g1", 3 }, { "g2", -4 }, { "q2", 2 }, { "g3", 5 }, { "g4", -3 }, { "q4", 6 }, { "g5", 2 }, { "g6", -2 }, { "hp", 40 }, { "out", -1.5f } }, 300, 2, 0 },
        { {}, 512, 2, 0 },
        { {}, 17, 2, 0 },
        { { { "g3", 0 } }, 200, 2, 0 },
        { { { "f2", 700 } }, 333, 2, 0 },
        { { { "g3", 5 }, { "hp", 10 } }, 400, 2, 0 },
        { { { "hp", 80 }, { "q6", 3 } }, 512, 1, 0 },
        { {}, 128, 2, 0 },
        { { { "out", 0 }, { "g1", 0 } }, 100, 2, 0 },
        { { { "f5", 20000 }, { "g5", 6 } }, 512, 2, 32000.0 }, // above 0.49 fs after the rate change
        { {}, 256, 2, 0 },
        { { { "f5", 3000 } }, 256, 2, 32000.0 },
        { {}, 512, 2, 96000.0 },
    };
    auto h = prepared();
    PlainEqualiser plain;
    int total = 0;
    for (auto& s : steps)
        total += s.length;
    std::vector<double> left = measure::noise (total, 0.5, 31), right = measure::noise (total, 0.5, 32);
    auto plainLeft = left, plainRight = right;

    int pos = 0;
    for (auto& step : steps)
    {
        if (step.prepareAt > 0.0)
        {
            // Both sides are prepared at the same point, ahead of the step's settings, so their
            // states are cleared together and the new rate is known before any design.
            h->prepareToPlay (step.prepareAt, 512);
            plain.prepare (step.prepareAt);
        }
        for (auto& [id, v] : step.settings)
            set (*h, id, v);
        double* channels[2] = { left.data() + pos, right.data() + pos };
        double* plainChannels[2] = { plainLeft.data() + pos, plainRight.data() + pos };
        h->process (channels, step.channels, step.length);
        plain.process (*h, plainChannels, step.channels, step.length);
        pos += step.length;
    }
    // One sample designed with stale coefficients would also disturb the filter state after it, so
    // exact equality over the whole run covers every transition in the table.
    EXPECT_EQ (left, plainLeft);
    EXPECT_EQ (right, plainRight);
}
