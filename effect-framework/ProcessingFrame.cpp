// The audio thread's frame around the product's process hook. Allocates nothing, locks nothing.

#include "MaveloProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/VectorPaths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if MAVELO_X86_DISPATCH
#include <immintrin.h>
#endif

namespace mavelo
{

namespace
{
// Flush-to-zero and denormals-are-zero for the call, restored on every way out.
#if defined(__SSE2__)
class DenormalGuard
{
public:
    DenormalGuard() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr (saved); }

private:
    const unsigned int saved;
};
#else
using DenormalGuard = juce::ScopedNoDenormals;
#endif

// |x| <= largest finite value is false for NaN and both infinities, and vectorises. (The
// family builds without fast-math, which would fold such tests away.)
template <typename Sample>
inline Sample finiteOrZero (Sample x) noexcept
{
    return std::abs (x) <= std::numeric_limits<Sample>::max() ? x : Sample (0);
}

// Largest finite magnitude, four (float) or two (double) lanes at a time: a scalar running
// maximum is one long dependency chain, which the compiler may not reorder for floating point.
// NaN and infinite samples count as 0, as they do once scrubbed, so the meters stay finite.
#if MAVELO_X86_VECTORS
inline __m128 finiteMagnitude (__m128 v, __m128 absMask, __m128 largest) noexcept
{
    const __m128 a = _mm_and_ps (v, absMask);
    return _mm_and_ps (a, _mm_cmple_ps (a, largest));
}

inline __m128d finiteMagnitude (__m128d v, __m128d absMask, __m128d largest) noexcept
{
    const __m128d a = _mm_and_pd (v, absMask);
    return _mm_and_pd (a, _mm_cmple_pd (a, largest));
}

float peakOf (const float* x, int n) noexcept
{
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        m0 = _mm_max_ps (finiteMagnitude (_mm_loadu_ps (x + i), absMask, largest), m0);
        m1 = _mm_max_ps (finiteMagnitude (_mm_loadu_ps (x + i + 4), absMask, largest), m1);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (m0, m1));
    float m = juce::jmax (lanes[0], lanes[1], lanes[2], lanes[3]);
    for (; i < n; ++i)
    {
        const float a = finiteOrZero (std::abs (x[i]));
        m = a > m ? a : m;
    }
    return m;
}

double peakOf (const double* x, int n) noexcept
{
    const __m128d absMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffll));
    const __m128d largest = _mm_set1_pd (std::numeric_limits<double>::max());
    __m128d m0 = _mm_setzero_pd(), m1 = _mm_setzero_pd();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        m0 = _mm_max_pd (finiteMagnitude (_mm_loadu_pd (x + i), absMask, largest), m0);
        m1 = _mm_max_pd (finiteMagnitude (_mm_loadu_pd (x + i + 2), absMask, largest), m1);
    }
    alignas (16) double lanes[2];
    _mm_store_pd (lanes, _mm_max_pd (m0, m1));
    double m = juce::jmax (lanes[0], lanes[1]);
    for (; i < n; ++i)
    {
        const double a = finiteOrZero (std::abs (x[i]));
        m = a > m ? a : m;
    }
    return m;
}
#else
// The plain C++ twin: two running maxima, so that the chain is half as long.
template <typename Sample>
Sample peakOf (const Sample* x, int n) noexcept
{
    Sample m0 = 0, m1 = 0;
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const Sample a = finiteOrZero (std::abs (x[i])), b = finiteOrZero (std::abs (x[i + 1]));
        m0 = a > m0 ? a : m0;
        m1 = b > m1 ? b : m1;
    }
    Sample m = m0 > m1 ? m0 : m1;
    for (; i < n; ++i)
    {
        const Sample a = finiteOrZero (std::abs (x[i]));
        m = a > m ? a : m;
    }
    return m;
}
#endif

// Host samples into the work buffer; non-finite input would leave the product's filters
// non-finite until the next prepare, so it arrives as 0. Finite samples arrive unchanged.
// Returns the input's peak as peakOf gives it, from the same pass.
#if MAVELO_X86_VECTORS
// Two running maxima, as in peakOf: one would make the loop wait on its chain of max steps.
inline __m128 copyInFour (double* dest, const float* src, __m128 m, __m128 absMask, __m128 largest) noexcept
{
    // A float's finiteness is its double's, so the test runs before the widening.
    const __m128 v = _mm_loadu_ps (src);
    const __m128 a = _mm_and_ps (v, absMask);
    const __m128 finite = _mm_cmple_ps (a, largest);
    const __m128 x = _mm_and_ps (v, finite);
    _mm_storeu_pd (dest, _mm_cvtps_pd (x));
    _mm_storeu_pd (dest + 2, _mm_cvtps_pd (_mm_movehl_ps (x, x)));
    return _mm_max_ps (_mm_and_ps (a, finite), m);
}

float copyInSse (double* dest, const float* src, int n) noexcept
{
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        m0 = copyInFour (dest + i, src + i, m0, absMask, largest);
        m1 = copyInFour (dest + i + 4, src + i + 4, m1, absMask, largest);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (m0, m1));
    float peak = juce::jmax (lanes[0], lanes[1], lanes[2], lanes[3]);
    for (; i < n; ++i)
    {
        const float a = finiteOrZero (std::abs (src[i]));
        peak = a > peak ? a : peak;
        dest[i] = finiteOrZero ((double) src[i]);
    }
    return peak;
}

inline __m128d copyInTwo (double* dest, const double* src, __m128d m, __m128d absMask, __m128d largest) noexcept
{
    const __m128d v = _mm_loadu_pd (src);
    const __m128d a = _mm_and_pd (v, absMask);
    const __m128d finite = _mm_cmple_pd (a, largest);
    _mm_storeu_pd (dest, _mm_and_pd (v, finite));
    return _mm_max_pd (_mm_and_pd (a, finite), m);
}

double copyIn (double* dest, const double* src, int n) noexcept
{
    const __m128d absMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffll));
    const __m128d largest = _mm_set1_pd (std::numeric_limits<double>::max());
    __m128d m0 = _mm_setzero_pd(), m1 = _mm_setzero_pd();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        m0 = copyInTwo (dest + i, src + i, m0, absMask, largest);
        m1 = copyInTwo (dest + i + 2, src + i + 2, m1, absMask, largest);
    }
    alignas (16) double lanes[2];
    _mm_store_pd (lanes, _mm_max_pd (m0, m1));
    double peak = juce::jmax (lanes[0], lanes[1]);
    for (; i < n; ++i)
    {
        const double a = finiteOrZero (std::abs (src[i]));
        peak = a > peak ? a : peak;
        dest[i] = finiteOrZero (src[i]);
    }
    return peak;
}

// Tested after narrowing, so a finite double too large for a float host buffer is caught too.
// Returns the output's peak: every sample written is finite, so it is the largest magnitude.
inline __m128 copyOutFour (float* dest, const double* src, __m128 m, __m128 absMask, __m128 largest) noexcept
{
    const __m128 v = _mm_movelh_ps (_mm_cvtpd_ps (_mm_loadu_pd (src)), _mm_cvtpd_ps (_mm_loadu_pd (src + 2)));
    const __m128 a = _mm_and_ps (v, absMask);
    const __m128 finite = _mm_cmple_ps (a, largest);
    _mm_storeu_ps (dest, _mm_and_ps (v, finite));
    return _mm_max_ps (_mm_and_ps (a, finite), m);
}

float copyOutSse (float* dest, const double* src, int n) noexcept
{
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        m0 = copyOutFour (dest + i, src + i, m0, absMask, largest);
        m1 = copyOutFour (dest + i + 4, src + i + 4, m1, absMask, largest);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (m0, m1));
    float peak = juce::jmax (lanes[0], lanes[1], lanes[2], lanes[3]);
    for (; i < n; ++i)
    {
        dest[i] = finiteOrZero ((float) src[i]);
        const float a = std::abs (dest[i]);
        peak = a > peak ? a : peak;
    }
    return peak;
}

// A float host's copies, eight samples to a register where the processor has AVX2: the same
// operations, so the same samples and peaks.
#if MAVELO_X86_DISPATCH
__attribute__ ((target ("avx2"))) float highestLane (__m256 m) noexcept
{
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, m);
    float peak = lanes[0];
    for (int l = 1; l < 8; ++l)
        peak = juce::jmax (peak, lanes[l]);
    return peak;
}

__attribute__ ((target ("avx2"))) float copyInAvx (double* dest, const float* src, int n) noexcept
{
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
    __m256 m0 = _mm256_setzero_ps(), m1 = _mm256_setzero_ps();
    const auto eight = [&] (int i, __m256 m) noexcept __attribute__ ((always_inline, target ("avx2"))) {
        const __m256 v = _mm256_loadu_ps (src + i);
        const __m256 a = _mm256_and_ps (v, absMask);
        const __m256 finite = _mm256_cmp_ps (a, largest, _CMP_LE_OS);
        const __m256 x = _mm256_and_ps (v, finite);
        _mm256_storeu_pd (dest + i, _mm256_cvtps_pd (_mm256_castps256_ps128 (x)));
        _mm256_storeu_pd (dest + i + 4, _mm256_cvtps_pd (_mm256_extractf128_ps (x, 1)));
        return _mm256_max_ps (_mm256_and_ps (a, finite), m);
    };
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        m0 = eight (i, m0);
        m1 = eight (i + 8, m1);
    }
    const float peak = highestLane (_mm256_max_ps (m0, m1));
    _mm256_zeroupper(); // the compiler left it out here, and SSE code after dirty upper halves runs slow
    if (i == n)
        return peak;
    const float rest = copyInSse (dest + i, src + i, n - i);
    return rest > peak ? rest : peak;
}

__attribute__ ((target ("avx2"))) float copyOutAvx (float* dest, const double* src, int n) noexcept
{
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
    __m256 m0 = _mm256_setzero_ps(), m1 = _mm256_setzero_ps();
    const auto eight = [&] (int i, __m256 m) noexcept __attribute__ ((always_inline, target ("avx2"))) {
        const __m256 v = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_loadu_pd (src + i + 4)),
                                          _mm256_cvtpd_ps (_mm256_loadu_pd (src + i)));
        const __m256 a = _mm256_and_ps (v, absMask);
        const __m256 finite = _mm256_cmp_ps (a, largest, _CMP_LE_OS);
        _mm256_storeu_ps (dest + i, _mm256_and_ps (v, finite));
        return _mm256_max_ps (_mm256_and_ps (a, finite), m);
    };
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        m0 = eight (i, m0);
        m1 = eight (i + 8, m1);
    }
    const float peak = highestLane (_mm256_max_ps (m0, m1));
    _mm256_zeroupper();
    if (i == n)
        return peak;
    const float rest = copyOutSse (dest + i, src + i, n - i);
    return rest > peak ? rest : peak;
}

using CopyInFunction = float (*) (double*, const float*, int) noexcept;
using CopyOutFunction = float (*) (float*, const double*, int) noexcept;
const CopyInFunction copyInChosen = [] { return processorHasAvx2() ? CopyInFunction (copyInAvx) : CopyInFunction (copyInSse); }();
const CopyOutFunction copyOutChosen = [] { return processorHasAvx2() ? CopyOutFunction (copyOutAvx) : CopyOutFunction (copyOutSse); }();

float copyIn (double* dest, const float* src, int n) noexcept { return copyInChosen (dest, src, n); }
float copyOut (float* dest, const double* src, int n) noexcept { return copyOutChosen (dest, src, n); }
#else
float copyIn (double* dest, const float* src, int n) noexcept { return copyInSse (dest, src, n); }
float copyOut (float* dest, const double* src, int n) noexcept { return copyOutSse (dest, src, n); }
#endif

// Between doubles the two directions are the same copy.
double copyOut (double* dest, const double* src, int n) noexcept { return copyIn (dest, src, n); }
#else
template <typename Sample>
Sample copyIn (double* dest, const Sample* src, int n) noexcept
{
    Sample peak = 0;
    for (int i = 0; i < n; ++i)
    {
        const Sample a = finiteOrZero (std::abs (src[i]));
        peak = a > peak ? a : peak;
        dest[i] = finiteOrZero ((double) src[i]);
    }
    return peak;
}

// Tested after narrowing, so a finite double too large for a float host buffer is caught too.
// Returns the output's peak: every sample written is finite, so it is the largest magnitude.
template <typename Sample>
Sample copyOut (Sample* dest, const double* src, int n) noexcept
{
    Sample peak = 0;
    for (int i = 0; i < n; ++i)
    {
        dest[i] = finiteOrZero ((Sample) src[i]);
        const Sample a = std::abs (dest[i]);
        peak = a > peak ? a : peak;
    }
    return peak;
}
#endif

// Output samples are finite at the buffer's precision already; only a double can still
// overflow a float.
inline float toRingSample (float x) noexcept { return x; }
inline float toRingSample (double x) noexcept { return finiteOrZero ((float) x); }

// One ring at a time, unrolled: the stores are scalar (each slot is an atomic), and a loop
// over both rings at once, whose slots lie 64 KiB apart, measured markedly slower.
template <typename Sample>
void writeRing (std::atomic<float>* ring, const Sample* x, int n) noexcept
{
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k)
        ring[k].store (toRingSample (x[k]), std::memory_order_relaxed);
}
} // namespace

void MaveloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runFrame (buffer, false);
}

void MaveloProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    runFrame (buffer, false);
}

template <typename Sample>
void MaveloProcessor::passThroughBypassed (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    juce::AudioProcessor::processBlockBypassed (buffer, midi);

    // JUCE clears the outputs that have no input; a mono track through a mono-in, stereo-out
    // layout goes on both sides, as it does while processing.
    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() >= 2 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

void MaveloProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (getLatencySamples() == 0)
        passThroughBypassed (buffer, midi);
    else
        runFrame (buffer, true);
}

void MaveloProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    if (getLatencySamples() == 0)
        passThroughBypassed (buffer, midi);
    else
        runFrame (buffer, true);
}

void MaveloProcessor::feedBypassLine (double* const* channels, int numChannels, int numSamples, bool keepDelayed)
{
    const int length = bypassLine.getNumSamples();
    int w = bypassWrite;

    // Runs end where the line wraps; a chunk longer than the line wraps it more than once.
    for (int i = 0; i < numSamples;)
    {
        const int run = juce::jmin (numSamples - i, length - w);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double* slot = bypassLine.getWritePointer (ch) + w;
            if (keepDelayed)
                std::memcpy (bypassDelayed.getWritePointer (ch) + i, slot, sizeof (double) * (size_t) run);
            std::memcpy (slot, channels[ch] + i, sizeof (double) * (size_t) run);
        }
        i += run;
        w += run;
        if (w == length)
            w = 0;
    }

    bypassWrite = w;
}

void MaveloProcessor::mixBypass (double* const* channels, int numChannels, int numSamples, bool bypassed)
{
    const double target = bypassed ? 1.0 : 0.0;

    if (bypassMix == target)
    {
        if (bypassed)
            for (int ch = 0; ch < numChannels; ++ch)
                std::memcpy (channels[ch], bypassDelayed.getReadPointer (ch), sizeof (double) * (size_t) numSamples);
        return;
    }

    // Both paths run at the same lag, so a linear crossfade moves no sound in time; the two are
    // the same programme, so equal gains keep its level through the fade. The ends are exact:
    // 0 gives the processed sample, 1 the delayed input.
    const double step = bypassed ? bypassFadeStep : -bypassFadeStep;
    const double* delayed[2] = { bypassDelayed.getReadPointer (0), bypassDelayed.getReadPointer (1) };
    double m = bypassMix;
    for (int i = 0; i < numSamples; ++i)
    {
        m = juce::jlimit (0.0, 1.0, m + step);
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = (1.0 - m) * channels[ch][i] + m * delayed[ch][i];
    }
    bypassMix = m;
}

template <typename Sample>
void MaveloProcessor::runFrame (juce::AudioBuffer<Sample>& buffer, bool bypassed)
{
    const DenormalGuard denormals;

    const int nIn = getTotalNumInputChannels();
    const int nOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    const int numBufferChannels = buffer.getNumChannels();
    const int n = juce::jmin (nOut, 2, numBufferChannels);

    if (nOut == 0 || numSamples <= 0 || numBufferChannels == 0)
        return;

    const bool wasClear = buffer.hasBeenCleared();

    if (nIn == 1 && nOut >= 2 && numBufferChannels >= 2 && ! wasClear)
        std::memcpy (buffer.getWritePointer (1), buffer.getReadPointer (0), sizeof (Sample) * (size_t) numSamples);

    if (nIn < numBufferChannels)
        for (int ch = (nIn == 1 ? 2 : nIn); ch < numBufferChannels; ++ch)
            buffer.clear (ch, 0, numSamples);

    // A latency product's line: sized at prepare, with the work buffer.
    const bool delays = bypassLine.getNumChannels() >= 2 && bypassLine.getNumSamples() > 0
                        && bypassDelayed.getNumChannels() >= 2
                        && bypassDelayed.getNumSamples() >= workBuffer.getNumSamples();
    const int chunk = workBuffer.getNumChannels() >= 2 && (delays || ! bypassed) ? workBuffer.getNumSamples() : 0;
    const bool scanning = ! bypassed && ! wasClear && scanState.load (std::memory_order_relaxed) == ScanState::listening;

    // The metered channels' peaks serve the scan's threshold too. Bypassed, the meters, the
    // scan's capture and the scope rest, as they do for a product without latency. Processing
    // takes the peaks from its copies into the work buffer; the scan and the pass-through need
    // them first.
    Sample peaks[2] = {};
    const bool peaksFirst = ! bypassed && (scanning || chunk == 0);
    for (int ch = 0; ch < n && peaksFirst; ++ch)
    {
        peaks[ch] = wasClear ? Sample (0) : peakOf (buffer.getReadPointer (ch), numSamples);
        inPeak[ch].store ((float) peaks[ch], std::memory_order_relaxed);
    }

    const int rightSource = (nOut >= 2 && numBufferChannels >= 2) ? 1 : 0;

    if (scanning)
    {
        Sample blockPeak = juce::jmax (peaks[0], peaks[1]);
        for (int ch = n; ch < numBufferChannels; ++ch)
            blockPeak = juce::jmax (blockPeak, peakOf (buffer.getReadPointer (ch), numSamples));

        if (blockPeak > (Sample) captureThreshold)
        {
            const int w = captureWrite.load (std::memory_order_relaxed);
            const int capacity = juce::jmin (captureCapacity.load (std::memory_order_relaxed),
                                             (int) captureL.size(), (int) captureR.size());
            const int k = juce::jlimit (0, numSamples, capacity - w);

            if (k > 0)
            {
                const Sample* left = buffer.getReadPointer (0);
                const Sample* right = buffer.getReadPointer (rightSource);
                float* destL = captureL.data() + w;
                float* destR = captureR.data() + w;

                for (int i = 0; i < k; ++i)
                {
                    destL[i] = finiteOrZero ((float) left[i]);
                    destR[i] = finiteOrZero ((float) right[i]);
                }

                captureWrite.store (w + k, std::memory_order_relaxed);
            }
        }
    }

    Sample outPeaks[2] = {};

    if (chunk > 0)
    {
        // The first block after a prepare starts where it is, with no fade.
        if (delays && bypassMix < 0.0)
            bypassMix = bypassed ? 1.0 : 0.0;

        Sample copiedPeaks[2] = {};
        for (int pos = 0; pos < numSamples; pos += chunk)
        {
            const int len = juce::jmin (chunk, numSamples - pos);
            double* channels[2] = { workBuffer.getWritePointer (0), workBuffer.getWritePointer (1) };

            for (int ch = 0; ch < n; ++ch)
                copiedPeaks[ch] = juce::jmax (copiedPeaks[ch], copyIn (channels[ch], buffer.getReadPointer (ch) + pos, len));

            // The product runs bypassed too, unheard, and the line is fed while processing:
            // whichever path takes over next has its history, and the audio stays on one timeline.
            if (delays)
                feedBypassLine (channels, n, len, bypassed || bypassMix > 0.0);

            process (channels, n, len);

            if (delays)
                mixBypass (channels, n, len, bypassed);

            for (int ch = 0; ch < n; ++ch)
                outPeaks[ch] = juce::jmax (outPeaks[ch], copyOut (buffer.getWritePointer (ch) + pos, workBuffer.getReadPointer (ch), len));
        }

        for (int ch = 0; ch < n && ! bypassed && ! peaksFirst; ++ch)
            inPeak[ch].store (wasClear ? 0.0f : (float) copiedPeaks[ch], std::memory_order_relaxed);
    }
    else
    {
        // Not prepared yet: there is no work buffer to process in (nor a line to bypass
        // through), so the audio passes through (still never carrying non-finite samples to
        // the host).
        for (int ch = 0; ch < n; ++ch)
        {
            Sample* x = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                x[i] = finiteOrZero (x[i]);
            outPeaks[ch] = peakOf (x, numSamples);
        }
    }

    if (bypassed)
        return;

    for (int ch = 0; ch < n; ++ch)
        outPeak[ch].store ((float) outPeaks[ch], std::memory_order_relaxed);

    // Only the newest scopeSize samples of a block can survive in the rings.
    const int first = juce::jmax (0, numSamples - scopeSize);
    const Sample* outL = buffer.getReadPointer (0);
    const Sample* outR = buffer.getReadPointer (rightSource);
    int w = (scopeWrite.load (std::memory_order_relaxed) + first) & (scopeSize - 1);

    for (int i = first; i < numSamples;)
    {
        const int run = juce::jmin (numSamples - i, scopeSize - w);
        writeRing (scopeL + w, outL + i, run);
        writeRing (scopeR + w, outR + i, run);
        i += run;
        w = (w + run) & (scopeSize - 1);
    }

    scopeWrite.store (w, std::memory_order_relaxed);
}

template void MaveloProcessor::runFrame (juce::AudioBuffer<float>&, bool);
template void MaveloProcessor::runFrame (juce::AudioBuffer<double>&, bool);

} // namespace mavelo
