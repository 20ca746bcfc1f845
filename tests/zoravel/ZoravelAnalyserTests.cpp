// The chroma analyser fed with measured signals.

#include "engine/ChromaAnalyser.h"
#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numeric>

using namespace mavelo;

namespace
{
// Returns a prepared analyser on the heap, because its atomic members cannot be copied or moved
// out of a function.
std::unique_ptr<ChromaAnalyser> analyserAt (double rate)
{
    auto a = std::make_unique<ChromaAnalyser>();
    a->prepareAnalyser (rate);
    return a;
}

std::vector<float> sines (double rate, int n, std::initializer_list<std::pair<double, double>> parts)
{
    std::vector<float> out ((size_t) n, 0.0f);
    for (auto [f, amp] : parts)
        for (int i = 0; i < n; ++i)
            out[(size_t) i] += (float) (amp * std::sin (2.0 * measure::pi * f * i / rate));
    return out;
}

// Feeds the whole signal in blocks, the last one cut to what is left: 88200 samples make 172
// blocks of 512 and one of 136.
void push (ChromaAnalyser& a, const std::vector<float>& x, int block = 512)
{
    for (size_t i = 0; i < x.size(); i += (size_t) block)
        a.pushSamples (x.data() + i, (int) std::min<size_t> ((size_t) block, x.size() - i));
}

// With no memory set, each counted frame adds a total of 1 to the full accumulator, so the tests
// compare this sum with the frame count.
double sum (const std::array<std::atomic<double>, 120>& acc)
{
    double s = 0.0;
    for (const auto& v : acc)
        s += v.load();
    return s;
}

// The strict comparison keeps the lowest index on a tie, and an all-zero accumulator gives 0.
int argmax (const std::array<std::atomic<double>, 120>& acc)
{
    int best = 0;
    for (int j = 1; j < 120; ++j)
        if (acc[(size_t) j].load() > acc[(size_t) best].load())
            best = j;
    return best;
}

// Evaluates the section's transfer function on the unit circle at angle 2 pi f / rate. The leading
// denominator coefficient is taken as 1, so the section must store normalised coefficients.
double sectionGainDb (const LowPassSection& s, double f, double rate)
{
    const std::complex<double> z = std::polar (1.0, 2.0 * measure::pi * f / rate);
    const auto h = (s.b0 + s.b1 / z + s.b2 / (z * z)) / (1.0 + s.a1 / z + s.a2 / (z * z));
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

// Checks the state before prepareAnalyser has run. The decimated rate must agree with the other
// two values: 48000 / 4 = 12000.
TEST (ZoravelAnalyser, ConstructionValues)
{
    ChromaAnalyser a;
    EXPECT_EQ (a.sampleRate, 48000.0);
    EXPECT_EQ (a.decimatedRate.load(), 12000.0);
    EXPECT_EQ (a.decimationFactor, 4);
    EXPECT_EQ (a.bassWeight.load(), 0.5);
    EXPECT_EQ (a.lowLimit.load(), 50.0);
    EXPECT_EQ (a.highLimit.load(), 2100.0);
    EXPECT_EQ (a.memorySeconds.load(), 0.0);
    EXPECT_EQ (a.peaks.capacity(), 2048u);
    EXPECT_EQ (a.fft.getSize(), 8192);
    EXPECT_EQ (a.lowPass1.b0, 1.0);
    // The window is periodic: zero at index 0 and exactly 1 at 4096. A symmetric window of 8192
    // points would peak between 4095 and 4096 and miss this tolerance.
    EXPECT_NEAR (a.window[4096], 1.0, 1e-15);
    EXPECT_EQ (a.window[0], 0.0);
}

TEST (ZoravelAnalyser, RatesSinesAndBins)
{
    struct Case { double rate; int factor; double decimated; double cutoff; };
    // The factor brings each rate to between 11025 and 16000 Hz, and the cut-off is 0.42 of the
    // decimated rate: 0.42 * 11025 = 4630.5.
    const Case cases[] = {
        { 16000.0, 1, 16000.0, 0.42 * 16000.0 },
        { 22050.0, 2, 11025.0, 4630.5 },
        { 44100.0, 4, 11025.0, 4630.5 },
        { 48000.0, 4, 12000.0, 5040.0 },
        { 96000.0, 8, 12000.0, 5040.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto a = analyserAt (c.rate);
        EXPECT_EQ (a->decimationFactor, c.factor);
        EXPECT_DOUBLE_EQ (a->decimatedRate.load(), c.decimated);
        EXPECT_DOUBLE_EQ (ChromaAnalyser::cutoffFor (c.rate), c.cutoff);
        // Each section is a Butterworth low pass at the cut-off: 0 dB at DC, -3 dB at fc.
        EXPECT_NEAR (sectionGainDb (a->lowPass1, 1.0, c.rate), 0.0, 1e-6);
        EXPECT_NEAR (sectionGainDb (a->lowPass2, c.cutoff, c.rate), -3.0103, 2e-3);

        const int n = (int) (c.rate * 2.0);
        struct Tone { double hz; int bin; bool bass; };
        // A pitch bin is a tenth of a semitone, folded into one octave of 120. 440 Hz is note 69,
        // so 690 mod 120 = 90; 110 Hz gives 450, which also folds to 90; 445 Hz gives 692, so 92.
        for (const Tone t : { Tone { 440.0, 90, false }, Tone { 110.0, 90, true }, Tone { 445.0, 92, false } })
        {
            // Preparing again must clear the sums and the frame count, otherwise bin 90 of the
            // earlier tones would still show up in the total for 445 Hz.
            a->prepareAnalyser (c.rate);
            push (*a, sines (c.rate, n, { { t.hz, 0.5 } }));
            const auto frames = a->frames.load();
            ASSERT_GT (frames, 0) << t.hz;
            // The bin holding as much as the whole sum means that no other bin received anything.
            EXPECT_NEAR (a->accFull[(size_t) t.bin].load(), (double) frames, 1e-9) << t.hz;
            EXPECT_NEAR (sum (a->accFull), (double) frames, 1e-9) << t.hz;
            EXPECT_NEAR (sum (a->accBass), t.bass ? (double) frames : 0.0, 1e-9) << t.hz;
        }
    }
}

// At a factor of 4 the first frame needs 16384 input samples (4096 decimated) and each later one
// 8192 more (2048 decimated). The single-sample pushes pin down the exact sample on which a frame
// falls due.
TEST (ZoravelAnalyser, FrameTimingAt44k)
{
    auto a = analyserAt (44100.0);
    const auto x = sines (44100.0, 16384 + 2 * 8192, { { 440.0, 0.5 } });
    a->pushSamples (x.data(), 16383);
    EXPECT_EQ (a->frames.load(), 0);
    a->pushSamples (x.data() + 16383, 1);
    EXPECT_EQ (a->frames.load(), 1);
    a->pushSamples (x.data() + 16384, 8191);
    EXPECT_EQ (a->frames.load(), 1);
    a->pushSamples (x.data() + 16384 + 8191, 1);
    EXPECT_EQ (a->frames.load(), 2);
    a->pushSamples (x.data() + 16384 + 8192, 8192);
    EXPECT_EQ (a->frames.load(), 3);
}

// The level gate lies somewhere between the two RMS values tried here, 7e-5 and 2.8e-4. A gated
// frame adds to neither the count nor the sums, so silence cannot dilute a key already found.
TEST (ZoravelAnalyser, QuietFramesNeverCount)
{
    for (double amp : { 0.0, 1.0e-4 })   // RMS 0 and 7e-5
    {
        auto a = analyserAt (48000.0);
        push (*a, sines (48000.0, 96000, { { 440.0, amp } }));
        EXPECT_EQ (a->frames.load(), 0) << amp;
        EXPECT_EQ (sum (a->accFull), 0.0);
    }
    auto loud = analyserAt (48000.0);
    push (*loud, sines (48000.0, 96000, { { 440.0, 4.0e-4 } }));   // RMS 2.8e-4
    EXPECT_GT (loud->frames.load(), 0);
}

// The low-pass sections are recursive, so a single NaN reaching their state would stay there and
// spoil every later sample. Both bad samples sit in the first block, and the tone must still own
// every counted frame.
TEST (ZoravelAnalyser, NonFiniteInputDoesNotStopTheAnalyser)
{
    auto a = analyserAt (48000.0);
    auto x = sines (48000.0, 96000, { { 440.0, 0.5 } });
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[200] = std::numeric_limits<float>::infinity();
    push (*a, x);
    EXPECT_GT (a->frames.load(), 0);
    EXPECT_NEAR (a->accFull[90].load(), (double) a->frames.load(), 1e-9);
}

// A peak at 3, 5 or 6 times a lower one is multiplied by 0.35, provided the lower amplitude
// exceeds 0.3 of the higher: 0.5 * 0.35 = 0.175, while 0.1 falls short of 0.15. The lower peak
// itself is left alone.
TEST (ZoravelAnalyser, OvertoneDampingTable)
{
    struct Case { double lowHz, lowAmp, highHz, highAmp, expected; };
    const Case cases[] = {
        { 200.0, 1.0, 600.0, 0.5, 0.175 },     // ratio 3
        { 200.0, 0.1, 600.0, 0.5, 0.5 },       // lower peak too weak
        { 200.0, 1.0, 1000.0, 0.5, 0.175 },    // ratio 5
        { 200.0, 1.0, 1200.0, 0.5, 0.175 },    // ratio 6
        { 200.0, 1.0, 800.0, 0.5, 0.5 },       // ratio 4 is not damped
        { 200.0, 1.0, 400.0, 0.5, 0.5 },       // nor the octave
        { 200.0, 1.0, 606.0, 0.5, 0.175 },     // within 1.2 %
        { 200.0, 1.0, 608.0, 0.5, 0.5 },       // outside
    };
    for (const auto& c : cases)
    {
        std::vector<SpectralPeak> peaks { { c.lowHz, c.lowAmp }, { c.highHz, c.highAmp } };
        ChromaAnalyser::dampOvertones (peaks);
        EXPECT_NEAR (peaks[1].amplitude, c.expected, 1e-12) << c.highHz << " " << c.lowAmp;
        EXPECT_EQ (peaks[0].amplitude, c.lowAmp);
    }
    // Two lower peaks each damp; the second test uses the amplitude as damped so far.
    std::vector<SpectralPeak> chain { { 100.0, 0.2 }, { 200.0, 1.0 }, { 600.0, 0.6 } };
    ChromaAnalyser::dampOvertones (chain);
    EXPECT_NEAR (chain[2].amplitude, 0.6 * 0.35 * 0.35, 1e-12);   // 0.2 > 0.18, then 1.0 > 0.063
    // Here 0.1 is below 0.3 * 0.6 = 0.18, so only the 200 Hz peak damps.
    std::vector<SpectralPeak> weakFirst { { 100.0, 0.1 }, { 200.0, 1.0 }, { 600.0, 0.6 } };
    ChromaAnalyser::dampOvertones (weakFirst);
    EXPECT_NEAR (weakFirst[2].amplitude, 0.6 * 0.35, 1e-12);
}

TEST (ZoravelAnalyser, ThirdHarmonicDampedInTheSpectrum)
{
    // Partials on exact bins at 12000 Hz: bin 134 (196.3 Hz) and bin 402, three times it.
    const double rate = 48000.0, f0 = 134.0 * 12000.0 / 8192.0;
    auto a = analyserAt (rate);
    push (*a, sines (rate, 4 * 8192, { { f0, 1.0 }, { 3.0 * f0, 0.25 } }));
    ASSERT_EQ (a->frames.load(), 3);
    EXPECT_NEAR (a->accFull[20].load() / a->accFull[70].load(), 0.35 * 0.5, 0.005);

    // The fundamental now counts as 0.1 against 0.5, below the 0.3 threshold, so nothing is damped
    // and the plain ratio of 0.2 remains.
    auto weak = analyserAt (rate);
    push (*weak, sines (rate, 4 * 8192, { { f0, 0.01 }, { 3.0 * f0, 0.25 } }));
    EXPECT_NEAR (weak->accFull[70].load() / weak->accFull[20].load(), 0.2, 0.005);
}

// Uses the default limits of 50 and 2100 Hz. The tones outside them are louder than the one
// inside, so any leak through the limits would show.
TEST (ZoravelAnalyser, LimitsBoundThePeaks)
{
    auto a = analyserAt (44100.0);
    push (*a, sines (44100.0, 88200, { { 40.0, 1.0 }, { 1000.0, 0.3 }, { 3000.0, 1.0 } }));
    ASSERT_GT (a->frames.load(), 0);
    EXPECT_NEAR (a->accFull[112].load(), (double) a->frames.load(), 1e-9);   // 1000 Hz
    EXPECT_EQ (a->accFull[35].load(), 0.0);                                  // 40 Hz
    EXPECT_EQ (a->accFull[62].load(), 0.0);                                  // 3000 Hz
    EXPECT_EQ (sum (a->accBass), 0.0);

    // Moving the limits takes effect at the next frame.
    a->highLimit.store (800.0);
    a->prepareAnalyser (44100.0);
    push (*a, sines (44100.0, 88200, { { 1000.0, 1.0 }, { 600.0, 0.1 } }));
    EXPECT_NEAR (a->accFull[24].load(), (double) a->frames.load(), 1e-9);    // only 600 Hz
}

TEST (ZoravelAnalyser, VeryLowLimitStartsAtBinTwoAndWrapsThePitchBin)
{
    // 3 bins at 11025 Hz: 4.04 Hz, whose pitch bin lround (10 (12 log2 (f / 440) + 69)) is -122.
    auto a = analyserAt (44100.0);
    a->lowLimit.store (1.0);
    push (*a, sines (44100.0, 4 * 16384, { { 3.0 * 11025.0 / 8192.0, 1.0 } }));
    ASSERT_GT (a->frames.load(), 0);
    // The remainder of -122 by 120 is -2 in C++, so 120 has to be added to reach a valid index,
    // 118.
    EXPECT_EQ (argmax (a->accFull), 118);
    EXPECT_NEAR (sum (a->accFull), (double) a->frames.load(), 1e-9);
    EXPECT_NEAR (sum (a->accBass), (double) a->frames.load(), 1e-9);
}

// Each frame first scales the old sum, then adds its own total of 1, all of it in bin 90 for this
// steady tone. Taking that 1 off and dividing by the earlier value leaves the decay factor.
TEST (ZoravelAnalyser, MemoryDecaysTheOldSum)
{
    auto a = analyserAt (48000.0);
    a->memorySeconds.store (20.0);
    const auto x = sines (48000.0, 16384 + 8 * 8192, { { 440.0, 0.5 } });
    a->pushSamples (x.data(), 16384 + 4 * 8192);
    ASSERT_EQ (a->frames.load(), 5);
    const double before = a->accFull[90].load();
    a->pushSamples (x.data() + 16384 + 4 * 8192, 8192);
    ASSERT_EQ (a->frames.load(), 6);
    const double factor = (a->accFull[90].load() - 1.0) / before;
    // One hop of 2048 decimated samples over 20 s at 12000 Hz, which is 240000 samples.
    EXPECT_NEAR (factor, std::exp (-2048.0 / 240000.0), 1e-12);
    EXPECT_NEAR (factor, 0.99150, 5e-6);
}

TEST (ZoravelAnalyser, ResetRequestActsAtTheNextPush)
{
    auto a = analyserAt (44100.0);
    const auto x = sines (44100.0, 200000, { { 440.0, 0.5 } });
    // Stops 4000 samples into the wait for the third frame, so the reset also has partial progress
    // to throw away.
    a->pushSamples (x.data(), 16384 + 8192 + 4000);
    ASSERT_EQ (a->frames.load(), 2);
    a->resetRequest.store (true);
    EXPECT_EQ (a->frames.load(), 2);           // nothing happens without samples arriving
    EXPECT_GT (a->accFull[90].load(), 0.0);
    a->pushSamples (nullptr, 0);               // a call with no samples consumes it
    EXPECT_FALSE (a->resetRequest.load());
    EXPECT_EQ (a->frames.load(), 0);
    EXPECT_EQ (sum (a->accFull), 0.0);
    EXPECT_EQ (sum (a->accBass), 0.0);
    // The next frame waits for 4096 new decimated samples (16384 input samples).
    size_t at = 16384 + 8192 + 4000;
    a->pushSamples (x.data() + at, 16383);
    at += 16383;
    EXPECT_EQ (a->frames.load(), 0);
    a->pushSamples (x.data() + at, 1);
    EXPECT_EQ (a->frames.load(), 1);
    EXPECT_NEAR (a->accFull[90].load(), 1.0, 1e-9);
}

// The list must stay within its reserved 2048 entries, because growing past them would allocate
// during a push. The unchanged capacity shows that it did not grow.
TEST (ZoravelAnalyser, WhiteNoiseFindsHundredsOfPeaksWithinTheReserve)
{
    auto a = analyserAt (48000.0);
    a->lowLimit.store (1.0);
    a->highLimit.store (6000.0);
    push (*a, measure::toFloat (measure::noise (16384 + 8192, 0.5, 7)));
    ASSERT_EQ (a->frames.load(), 2);
    EXPECT_GT (a->peaks.size(), 200u);
    EXPECT_LE (a->peaks.size(), 1364u);
    EXPECT_EQ (a->peaks.capacity(), 2048u);
    // However many peaks a frame holds, it still adds just 1.
    EXPECT_NEAR (sum (a->accFull), 2.0, 1e-9);
}
