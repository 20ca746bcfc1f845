// Preparing, bus layouts and the audio processing frame, driven as a host drives them.

#include "TestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <xmmintrin.h>

using namespace mavelo;
using mavelo::testing::TestProduct;
using mavelo::testing::testProductSpec;

namespace
{
// Tests that need a double cast these two, and NaN and infinity survive that conversion.
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Samples go in through setSample, so a buffer of zeros made here is not flagged as clear, unlike
// one zeroed with clear(). With samples = 0 the loops do nothing and the buffer is empty.
template <typename Sample = float>
juce::AudioBuffer<Sample> constant (int channels, int samples, Sample value)
{
    juce::AudioBuffer<Sample> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, value);
    return b;
}

// The shape repeats every 500 samples and has no zero in it. At the default scale channel 0 climbs
// from 0.001 to 0.5 (first at index 499), and the other channels carry the same shape at minus
// half, peaking at a magnitude of 0.25.
juce::AudioBuffer<float> ramp (int channels, int samples, float scale = 0.001f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, scale * (float) ((i % 500) + 1) * (ch == 0 ? 1.0f : -0.5f));
    return b;
}

// Processes b in place with an empty MIDI buffer; the sample type picks the float or the double
// processBlock.
template <typename Sample>
void run (MaveloProcessor& p, juce::AudioBuffer<Sample>& b)
{
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
}

// Sets the parameter through its normalised 0 to 1 value, as a host does. The round trip through
// that range can shift the dB value slightly, so a test that needs the exact gain must read it
// back.
void setGainDb (MaveloProcessor& p, float db)
{
    auto* g = p.apvts.getParameter ("gain");
    g->setValueNotifyingHost (g->convertTo0to1 (db));
}

juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

// Call this after prepareToPlay, since preparing at a new rate puts the state back to idle. The
// write position is reset before the state changes, so the scan starts at sample 0 of the capture.
void startListening (MaveloProcessor& p)
{
    p.captureWrite.store (0);
    p.scanState.store (ScanState::listening);
}
} // namespace

TEST (Prepare, WorkBufferAndCaptureSizes)
{
    // Host block sizes below 32, zero and negative ones included, are raised to 32; larger ones
    // are kept.
    const std::pair<int, int> blocks[] = { { 0, 32 }, { 1, 32 }, { 31, 32 }, { 32, 32 }, { 512, 512 }, { -5, 32 } };
    for (auto [hostBlock, expected] : blocks)
    {
        TestProduct p;
        p.prepareToPlay (48000.0, hostBlock);
        EXPECT_EQ (p.workBuffer.getNumChannels(), 2);
        EXPECT_EQ (p.workBuffer.getNumSamples(), expected) << hostBlock;
        EXPECT_EQ (p.preparedBlock, expected) << hostBlock;
        EXPECT_EQ (p.preparedRate, 48000.0);
    }

    // The capture holds six seconds: 44100 * 6 = 264600. The fractional rate shows that the
    // product is taken before converting to int: 22050.5 * 6 = 132303, where a rate cut to 22050
    // first would give 132300.
    const std::pair<double, int> rates[] = { { 44100.0, 264600 }, { 48000.0, 288000 }, { 22050.5, 132303 } };
    for (auto [rate, capacity] : rates)
    {
        TestProduct p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.captureCapacity.load(), capacity) << rate;
        EXPECT_EQ ((int) p.captureL.size(), capacity);
        EXPECT_EQ ((int) p.captureR.size(), capacity);
    }
}

TEST (Prepare, UnusableSampleRatesBecome48k)
{
    // Zero, negative, NaN and infinite rates must be replaced before the capture is sized from
    // them; 288000 is six seconds at 48 kHz.
    for (double rate : { 0.0, -44100.0, (double) qnan, (double) inf })
    {
        TestProduct p;
        p.prepareToPlay (rate, 256);
        EXPECT_EQ (p.preparedRate, 48000.0) << rate;
        EXPECT_EQ (p.captureCapacity.load(), 288000) << rate;
    }
}

TEST (Prepare, SameRateKeepsARunningScanNewRateStopsIt)
{
    TestProduct p;
    p.prepareToPlay (44100.0, 512);
    startListening (p);
    auto b = constant (2, 512, 0.5f);
    run (p, b);
    ASSERT_EQ (p.captureWrite.load(), 512);

    // A host may prepare again with another block size while a scan runs. With the rate unchanged,
    // the position and the samples already captured must survive, though the product itself is
    // still prepared a second time.
    p.prepareToPlay (44100.0, 1024);
    EXPECT_EQ (p.scanState.load(), ScanState::listening);
    EXPECT_EQ (p.captureWrite.load(), 512);
    EXPECT_EQ (p.captureL[10], 0.5f);
    EXPECT_EQ (p.prepareCalls, 2);

    // Samples captured at 44.1 kHz would be wrong at the new rate, so the scan goes idle, the
    // position returns to 0 and the old contents are cleared.
    p.prepareToPlay (48000.0, 1024);
    EXPECT_EQ (p.scanState.load(), ScanState::idle);
    EXPECT_EQ (p.captureWrite.load(), 0);
    EXPECT_EQ (p.captureCapacity.load(), 288000);
    EXPECT_EQ (p.captureL[10], 0.0f);
}

TEST (Buses, LayoutsAcceptedAndRefused)
{
    using S = juce::AudioChannelSet;
    struct Case
    {
        S in, out;
        // Expected answers of the two products below, built with testProductSpec (false) and
        // testProductSpec (true). They differ in one row, mono in and stereo out.
        bool stereoOnly, monoToStereo;
    };
    const Case cases[] = {
        { S::stereo(), S::stereo(), true, true },
        { S::mono(), S::mono(), true, true },
        { S::mono(), S::stereo(), false, true },
        { S::stereo(), S::mono(), false, false },
        { S::create5point1(), S::create5point1(), false, false },
        { S::stereo(), S::create5point1(), false, false },
        { S::disabled(), S::stereo(), false, false },
        { S::stereo(), S::disabled(), false, false },
    };

    TestProduct stereoOnly (testProductSpec (false));
    TestProduct monoToo (testProductSpec (true));
    for (const auto& c : cases)
    {
        const auto l = layout (c.in, c.out);
        EXPECT_EQ (stereoOnly.checkBusesLayoutSupported (l), c.stereoOnly)
            << c.in.getDescription() << " -> " << c.out.getDescription();
        EXPECT_EQ (monoToo.checkBusesLayoutSupported (l), c.monoToStereo)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_EQ (stereoOnly.getTotalNumInputChannels(), 2);
    EXPECT_EQ (stereoOnly.getTotalNumOutputChannels(), 2);
}

TEST (Frame, LongBlocksAreProcessedInChunks)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 256);
    setGainDb (p, -6.0f);
    auto b = ramp (2, 1000);
    const auto input = b;
    run (p, b);

    ASSERT_EQ (p.numCalls, 4);
    // 1000 samples through a 256-sample work buffer make three full chunks and a rest: 3 * 256 +
    // 232.
    const int expected[] = { 256, 256, 256, 232 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.calls[(size_t) i].numSamples, expected[i]);
        EXPECT_EQ (p.calls[(size_t) i].numChannels, 2);
    }

    const float g = std::pow (10.0f, -6.0f / 20.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; i += 37)
            EXPECT_NEAR (b.getSample (ch, i), input.getSample (ch, i) * g, 1e-6f);

    // Peaks cover the whole host block, not its first chunk: the ramp reaches just 0.256 there and
    // gets to 0.5 at index 499, in the second chunk, and again at 999, in the last.
    EXPECT_NEAR (p.inPeak[0].load(), 0.5f, 1e-6f);
    EXPECT_NEAR (p.inPeak[1].load(), 0.25f, 1e-6f);
    EXPECT_NEAR (p.outPeak[0].load(), 0.5f * g, 1e-6f);
    EXPECT_EQ (p.displayValues[0].load(), 1.0f);
}

TEST (Frame, DoubleBuffersKeepFullPrecision)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 512);
    setGainDb (p, 6.0f);
    // Read back rather than assumed to be 6, because the error allowed below is far smaller than
    // any rounding in setting the parameter.
    const double gainDb = (double) p.value ("gain");
    juce::AudioBuffer<double> b (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            b.setSample (ch, i, 1.0e-3 * std::sin (0.01 * i) + 1.0e-12 * i);
    const auto input = b;
    run (p, b);

    // Near 0.001 neighbouring floats lie about 1e-10 apart, so a pass through float anywhere would
    // miss the 1e-18 tolerance by many orders of magnitude. Doubles there are about 2e-19 apart.
    const double g = std::pow (10.0, gainDb / 20.0);
    for (int i = 0; i < 300; ++i)
        EXPECT_NEAR (b.getSample (0, i), input.getSample (0, i) * g, 1e-18);
}

TEST (Frame, PeaksFindTheLargestMagnitudeAnywhere)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 2048);
    // Lengths on both sides of 8, with the peak first, in the middle and last, catch a search that
    // skips the start or the tail of a block.
    for (int length : { 1, 3, 7, 8, 9, 17, 1003 })
        for (int at : { 0, length / 2, length - 1 })
        {
            auto f = constant (2, length, 0.1f);
            // A negative peak here and a positive one on the other channel show that magnitude
            // counts, not the signed value.
            f.setSample (0, at, -0.9f);
            f.setSample (1, at, 0.7f);
            run (p, f);
            EXPECT_EQ (p.inPeak[0].load(), 0.9f) << length << " at " << at;
            EXPECT_EQ (p.inPeak[1].load(), 0.7f) << length << " at " << at;
            EXPECT_EQ (p.outPeak[0].load(), 0.9f);

            auto d = constant<double> (2, length, 0.1);
            d.setSample (1, at, -0.7);
            run (p, d);
            EXPECT_EQ (p.inPeak[1].load(), 0.7f) << length << " at " << at;
            // Falls from 0.9 to 0.1 because a peak describes the latest block and is not held over
            // from the one before.
            EXPECT_EQ (p.inPeak[0].load(), 0.1f);
        }
}

TEST (Frame, MonoInputFeedsBothChannels)
{
    TestProduct p (testProductSpec (true));
    ASSERT_TRUE (p.setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    p.prepareToPlay (48000.0, 512);
    startListening (p);

    auto b = ramp (3, 400); // a third channel the host left unfilled
    for (int i = 0; i < 400; ++i)
    {
        // Stale values louder than the ramp's 0.4 maximum: if either leaked into the input, the
        // peaks and the channel comparison would show it.
        b.setSample (1, i, 0.9f);
        b.setSample (2, i, 0.7f);
    }
    run (p, b);

    ASSERT_EQ (p.numCalls, 1);
    EXPECT_EQ (p.calls[0].numChannels, 2);
    EXPECT_TRUE (p.calls[0].channelsEqual);
    EXPECT_EQ (p.inPeak[1].load(), p.inPeak[0].load());
    for (int i = 0; i < 400; ++i)
    {
        EXPECT_EQ (b.getSample (1, i), b.getSample (0, i));
        // A buffer channel beyond the output layout is cleared, so the host does not hear what it
        // left there.
        EXPECT_EQ (b.getSample (2, i), 0.0f);
        EXPECT_EQ (p.captureR[(size_t) i], p.captureL[(size_t) i]);
    }
}

TEST (Frame, MonoOutputRepeatsTheLeftChannel)
{
    TestProduct p;
    ASSERT_TRUE (p.setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    p.prepareToPlay (48000.0, 512);
    startListening (p);
    // A peak is a magnitude and cannot be negative, so a -1 that is still there afterwards proves
    // the second channel's meters were not written.
    p.inPeak[1].store (-1.0f);
    p.outPeak[1].store (-1.0f);

    auto b = ramp (1, 300);
    run (p, b);

    ASSERT_EQ (p.numCalls, 1);
    EXPECT_EQ (p.calls[0].numChannels, 1);
    EXPECT_EQ (p.inPeak[1].load(), -1.0f);
    EXPECT_EQ (p.outPeak[1].load(), -1.0f);
    EXPECT_GT (p.inPeak[0].load(), 0.0f);
    EXPECT_EQ (p.captureWrite.load(), 300);
    for (int i = 0; i < 300; ++i)
    {
        // The capture and the scope keep two channels even in mono, so the left samples are stored
        // in both and readers need no mono case.
        EXPECT_EQ (p.captureR[(size_t) i], p.captureL[(size_t) i]);
        EXPECT_EQ (p.scopeR[i].load(), p.scopeL[i].load());
        EXPECT_EQ (p.scopeL[i].load(), b.getSample (0, i));
    }
}

TEST (Frame, NonFiniteSamplesNeverPassEitherWay)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 64);

    // Input: the product must not see it (its filters would stay non-finite).
    auto in = constant (2, 64, 0.25f);
    in.setSample (0, 3, qnan);
    in.setSample (1, 4, inf);
    in.setSample (1, 5, -inf);
    run (p, in);
    ASSERT_EQ (p.numCalls, 1);
    EXPECT_TRUE (p.calls[0].inputFinite);
    // A bad sample becomes 0 by itself: the infinity at index 4 of the right channel leaves the
    // left channel's index 4 at 0.25.
    EXPECT_EQ (in.getSample (0, 3), 0.0f);
    EXPECT_EQ (in.getSample (1, 4), 0.0f);
    EXPECT_EQ (in.getSample (0, 4), 0.25f);
    EXPECT_EQ (p.inPeak[0].load(), 0.25f) << "non-finite samples do not reach the meters";
    EXPECT_EQ (p.inPeak[1].load(), 0.25f);

    // Output: NaN, infinity, and a finite double too large for a float buffer.
    for (auto emit : { TestProduct::Emit::nan, TestProduct::Emit::infinity, TestProduct::Emit::huge })
    {
        p.emit = emit;
        // Fixes where the block's first sample lands in the scope, so slot 100 can be checked for
        // the scrubbed value.
        p.scopeWrite.store (100);
        auto b = constant (2, 64, 0.25f);
        run (p, b);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (b.getSample (ch, 0), 0.0f) << (int) emit;
            EXPECT_EQ (b.getSample (ch, 1), 0.25f);
        }
        EXPECT_EQ (p.scopeL[100].load(), 0.0f);
        EXPECT_EQ (p.scopeR[100].load(), 0.0f);
        EXPECT_EQ (p.outPeak[0].load(), 0.25f);
    }

    // A double host buffer is copied unchanged both ways, however large its finite samples;
    // only NaN and infinities are scrubbed.
    p.emit = TestProduct::Emit::nothing;
    auto big = constant<double> (2, 64, 0.25);
    big.setSample (0, 7, 1.0e300);
    big.setSample (1, 8, -1.0e39);
    big.setSample (1, 9, (double) qnan);
    p.clearCalls();
    run (p, big);
    ASSERT_EQ (p.numCalls, 1);
    EXPECT_TRUE (p.calls[0].inputFinite);
    EXPECT_EQ (big.getSample (0, 7), 1.0e300);
    EXPECT_EQ (big.getSample (1, 8), -1.0e39);
    EXPECT_EQ (big.getSample (1, 9), 0.0);

    p.emit = TestProduct::Emit::huge;
    auto d = constant<double> (2, 64, 0.25);
    run (p, d);
    // 1e39 is finite as a double and passes, whereas in the float case above it exceeds the float
    // maximum of about 3.4e38 and is replaced by 0.
    EXPECT_EQ (d.getSample (0, 0), 1.0e39);
    p.emit = TestProduct::Emit::nan;
    run (p, d);
    EXPECT_EQ (d.getSample (0, 0), 0.0);
}

TEST (Frame, CaptureCountsOnlyBlocksAboveTheThreshold)
{
    TestProduct p;
    p.prepareToPlay (8000.0, 512);
    const int capacity = p.captureCapacity.load();
    ASSERT_EQ (capacity, 48000);

    auto quiet = constant (2, 512, 1e-4f);
    auto loud = constant (2, 512, 1e-3f);

    // Idle: nothing is captured.
    run (p, loud);
    EXPECT_EQ (p.captureWrite.load(), 0);

    startListening (p);
    run (p, quiet);
    EXPECT_EQ (p.captureWrite.load(), 0) << "a peak of exactly 1e-4 is silence";
    quiet.clear();
    run (p, quiet);
    EXPECT_EQ (p.captureWrite.load(), 0);

    // A peak on one channel only counts for the block.
    auto oneSided = constant (2, 512, 0.0f);
    oneSided.setSample (1, 100, -0.002f);
    run (p, oneSided);
    EXPECT_EQ (p.captureWrite.load(), 512);

    // 12 dB is a factor of about 4, so a capture taken after processing would hold nearly 0.004
    // instead of 1e-3. Index 600 below lies in this second counted block, samples 512 to 1023.
    setGainDb (p, 12.0f);
    run (p, loud);
    EXPECT_EQ (p.captureWrite.load(), 1024);
    EXPECT_EQ (p.captureL[600], 1e-3f) << "the capture holds the input, before processing";

    // Room is left for 100 of the 512 samples. The position must stop at the capacity, not run
    // past the vectors, and a further block must add nothing.
    p.captureWrite.store (capacity - 100);
    run (p, loud);
    EXPECT_EQ (p.captureWrite.load(), capacity);
    run (p, loud);
    EXPECT_EQ (p.captureWrite.load(), capacity);
}

TEST (Frame, ScopeRingsWrapAndFill)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 4096);

    // Four samples fit before the end, so input sample 4 lands in slot 0, sample 9 in slot 5, and
    // the next write position is 6.
    p.scopeWrite.store (MaveloProcessor::scopeSize - 4);
    auto b = ramp (2, 10);
    run (p, b);
    EXPECT_EQ (p.scopeWrite.load(), 6);
    EXPECT_EQ (p.scopeL[MaveloProcessor::scopeSize - 4].load(), b.getSample (0, 0));
    EXPECT_EQ (p.scopeL[0].load(), b.getSample (0, 4));
    EXPECT_EQ (p.scopeR[5].load(), b.getSample (1, 9));

    // A block exactly as long as the ring overwrites every slot and brings the position round to 6
    // again.
    auto c = constant (2, MaveloProcessor::scopeSize, 0.125f);
    run (p, c);
    EXPECT_EQ (p.scopeWrite.load(), 6);
    for (int i = 0; i < MaveloProcessor::scopeSize; ++i)
    {
        ASSERT_EQ (p.scopeL[i].load(), 0.125f) << i;
        ASSERT_EQ (p.scopeR[i].load(), 0.125f) << i;
    }
}

TEST (Frame, DenormalsFlushedInsideAndControlWordRestored)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 64);
    const unsigned int before = _mm_getcsr();
    // 0x8040 joins the flush-to-zero and denormals-are-zero bits, and 0x6000 is the rounding
    // field. The unusual rounding mode makes a restore to defaults, instead of to the caller's
    // word, visible.
    const unsigned int custom = (before & ~0x8040u) | 0x6000u; // round toward zero, no flushing
    _mm_setcsr (custom);

    auto b = constant (2, 64, 0.5f);
    run (p, b);
    const unsigned int after = _mm_getcsr();

    // An empty block does no processing but must leave the control word alone as well.
    auto empty = constant (2, 0, 0.5f);
    run (p, empty);
    const unsigned int afterEmpty = _mm_getcsr();
    // Put back before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would run with the altered rounding.
    _mm_setcsr (before);

    ASSERT_EQ (p.numCalls, 1);
    EXPECT_EQ (p.calls[0].mxcsr & 0x8040u, 0x8040u);
    EXPECT_EQ (p.calls[0].mxcsr & 0x6000u, 0x6000u);
    // The low six bits are sticky exception flags that ordinary arithmetic may set, so they are
    // left out of the comparison.
    EXPECT_EQ (after & ~0x3fu, custom & ~0x3fu);
    EXPECT_EQ (afterEmpty & ~0x3fu, custom & ~0x3fu);
}

TEST (Frame, EmptyBlockChangesNothing)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 64);
    // Marker values: a block without samples must keep the last meter reading, not replace it with
    // 0, and must not move the scope or the capture.
    p.inPeak[0].store (0.3f);
    p.scopeWrite.store (7);
    startListening (p);
    auto empty = constant (2, 0, 0.0f);
    run (p, empty);
    EXPECT_EQ (p.numCalls, 0);
    EXPECT_EQ (p.inPeak[0].load(), 0.3f);
    EXPECT_EQ (p.scopeWrite.load(), 7);
    EXPECT_EQ (p.captureWrite.load(), 0);
}

TEST (Frame, BeforeAnyPrepareTheAudioPassesThrough)
{
    TestProduct p;
    auto b = ramp (2, 700);
    b.setSample (0, 9, qnan);
    const auto input = b;
    run (p, b); // must return: an empty work buffer gives no chunks to advance by

    EXPECT_EQ (p.numCalls, 0);
    EXPECT_EQ (b.getSample (0, 9), 0.0f);
    // Starts after index 9, where the copied input still holds the NaN, which compares unequal to
    // everything.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 10; i < 700; ++i)
            ASSERT_EQ (b.getSample (ch, i), input.getSample (ch, i));
    EXPECT_GT (p.outPeak[0].load(), 0.0f);
}

TEST (Frame, BufferFlaggedClearGivesZeroPeaks)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 64);
    startListening (p);
    juce::AudioBuffer<float> b (2, 64);
    // clear() also sets the buffer's own clear flag. The peak must be written as 0 over the old
    // 0.7, since this block has samples, unlike an empty one.
    b.clear();
    p.inPeak[0].store (0.7f);
    run (p, b);
    EXPECT_EQ (p.inPeak[0].load(), 0.0f);
    EXPECT_EQ (p.captureWrite.load(), 0);
}

// A product without latency bypasses as JUCE does, at no cost: the product is not run, the
// audio passes through untouched, and nothing of the frame runs either.
TEST (Frame, WithoutLatencyBypassDoesNoWork)
{
    TestProduct p;
    p.prepareToPlay (48000.0, 512);
    setGainDb (p, 6.0f);
    ASSERT_EQ (p.getLatencySamples(), 0);
    auto f = ramp (2, 512);
    run (p, f); // the gain arrives; the meters hold this block's peaks
    // About 0.998, the ramp's 0.5 raised by 6 dB. A bypass that still metered its untouched input
    // would write 0.5 here, so the change would be noticed.
    const float meteredPeak = p.outPeak[0].load();
    const int scopeWrite = p.scopeWrite.load();
    p.clearCalls();

    juce::MidiBuffer midi;
    auto in = ramp (2, 700); // longer than the prepared block too
    auto bypassedFloat = in;
    p.processBlockBypassed (bypassedFloat, midi);
    juce::AudioBuffer<double> bypassedDouble;
    // Widening float to double is exact, so the bypassed samples can be compared for equality.
    bypassedDouble.makeCopyOf (in);
    p.processBlockBypassed (bypassedDouble, midi);

    EXPECT_EQ (p.numCalls, 0) << "the product was run";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            ASSERT_EQ (bypassedFloat.getSample (ch, i), in.getSample (ch, i));
            ASSERT_EQ (bypassedDouble.getSample (ch, i), (double) in.getSample (ch, i));
        }
    EXPECT_EQ (p.outPeak[0].load(), meteredPeak);
    EXPECT_EQ (p.scopeWrite.load(), scopeWrite);
}
