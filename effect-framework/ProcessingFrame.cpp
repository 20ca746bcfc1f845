// The audio thread's frame around the product's process hook. Allocates nothing, locks nothing.

#include "MaveloProcessor.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace mavelo
{

namespace
{
// Flush-to-zero and denormals-are-zero for the call, restored on every way out.
class DenormalGuard
{
public:
    DenormalGuard() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr (saved); }

private:
    const unsigned int saved;
};

// Finite tests on the bit pattern, so that no optimisation setting can fold them away.
inline bool isFiniteSample (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7ff0000000000000ull) != 0x7ff0000000000000ull;
}

inline bool isFiniteSample (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}

template <typename Sample>
inline Sample finiteOrZero (Sample x) noexcept
{
    return isFiniteSample (x) ? x : Sample (0);
}

template <typename Sample>
Sample peakOf (const Sample* x, int n) noexcept
{
    Sample m = 0;
    for (int i = 0; i < n; ++i)
    {
        const Sample a = std::abs (x[i]);
        m = a > m ? a : m; // NaN never wins
    }
    return m;
}

// Host samples into the work buffer; non-finite input would leave the product's filters
// non-finite until the next prepare.
template <typename Sample>
void copyIn (double* dest, const Sample* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = finiteOrZero ((double) src[i]);
}

// Tested after narrowing, so a finite double too large for a float host buffer is caught too.
template <typename Sample>
void copyOut (Sample* dest, const double* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] = finiteOrZero ((Sample) src[i]);
}
} // namespace

void MaveloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runFrame (buffer);
}

void MaveloProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    runFrame (buffer);
}

template <typename Sample>
void MaveloProcessor::runFrame (juce::AudioBuffer<Sample>& buffer)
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

    for (int ch = 0; ch < n; ++ch)
        inPeak[ch].store (wasClear ? 0.0f : (float) peakOf (buffer.getReadPointer (ch), numSamples),
                          std::memory_order_relaxed);

    const int rightSource = (nOut >= 2 && numBufferChannels >= 2) ? 1 : 0;

    if (scanState.load (std::memory_order_relaxed) == ScanState::listening && ! wasClear)
    {
        Sample blockPeak = 0;
        for (int ch = 0; ch < numBufferChannels; ++ch)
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

    const int chunk = workBuffer.getNumChannels() >= 2 ? workBuffer.getNumSamples() : 0;

    if (chunk > 0)
    {
        for (int pos = 0; pos < numSamples; pos += chunk)
        {
            const int len = juce::jmin (chunk, numSamples - pos);
            double* channels[2] = { workBuffer.getWritePointer (0), workBuffer.getWritePointer (1) };

            for (int ch = 0; ch < n; ++ch)
                copyIn (channels[ch], buffer.getReadPointer (ch) + pos, len);

            process (channels, n, len);

            for (int ch = 0; ch < n; ++ch)
                copyOut (buffer.getWritePointer (ch) + pos, workBuffer.getReadPointer (ch), len);
        }
    }
    else
    {
        // Not prepared yet: there is no work buffer to process in, so the audio passes through
        // (still never carrying non-finite samples to the host).
        for (int ch = 0; ch < n; ++ch)
        {
            Sample* x = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                x[i] = finiteOrZero (x[i]);
        }
    }

    for (int ch = 0; ch < n; ++ch)
        outPeak[ch].store ((float) peakOf (buffer.getReadPointer (ch), numSamples), std::memory_order_relaxed);

    const Sample* outL = buffer.getReadPointer (0);
    const Sample* outR = buffer.getReadPointer (rightSource);
    int w = scopeWrite.load (std::memory_order_relaxed) & (scopeSize - 1);

    for (int i = 0; i < numSamples; ++i)
    {
        scopeL[w].store (finiteOrZero ((float) outL[i]), std::memory_order_relaxed);
        scopeR[w].store (finiteOrZero ((float) outR[i]), std::memory_order_relaxed);
        w = (w + 1) & (scopeSize - 1);
    }

    scopeWrite.store (w, std::memory_order_relaxed);
}

template void MaveloProcessor::runFrame (juce::AudioBuffer<float>&);
template void MaveloProcessor::runFrame (juce::AudioBuffer<double>&);

} // namespace mavelo
