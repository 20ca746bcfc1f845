// The audio path allocates nothing: every operator new during processBlock is counted.

#include "AllocationCounter.h"
#include "TestProduct.h"

#include <gtest/gtest.h>

using namespace mavelo;
using mavelo::testing::TestProduct;
using mavelo::testing::testProductSpec;
using mavelo::test::allocationsDuring;

namespace
{
// The buffer is filled before the counter starts, so its own allocation stays out of the figures.
template <typename Sample>
juce::AudioBuffer<Sample> signal (int channels, int samples)
{
    juce::AudioBuffer<Sample> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, (Sample) (0.3 * std::sin (0.05 * i)));
    return b;
}
} // namespace

// A count of zero in the other test means something only if the counter does see allocations,
// which is shown here first for operator new and then for malloc.
TEST (AudioPath, CountingSeesAnAllocation)
{
    using namespace mavelo::test;
    startCountingAllocations();
    int* volatile p = new int (3); // volatile: the compiler may not elide an escaping allocation
    const int fromNew = stopCountingAllocations();
    delete p;
    EXPECT_EQ (fromNew, 1) << "the replaced operator new is in use";

    if (! mallocCounted())
        GTEST_SKIP() << "malloc belongs to the sanitiser here";

    startCountingAllocations();
    {
        // The inner scope frees the buffer before counting stops. JUCE buffers take their memory
        // with malloc, which a replaced operator new alone would miss.
        juce::AudioBuffer<float> heapBlock (2, 64);
    }
    EXPECT_GE (stopCountingAllocations(), 1) << "an AudioBuffer's malloc is counted";
}

TEST (AudioPath, ProcessBlockAllocatesNothing)
{
    TestProduct stereo;
    stereo.prepareToPlay (8000.0, 256);
    stereo.captureWrite.store (0);
    stereo.scanState.store (ScanState::listening);

    // The 1000 samples exceed the prepared 256, so they split into 256 + 256 + 256 + 232.
    auto f = signal<float> (2, 1000); // four chunks, capture appending
    EXPECT_EQ (allocationsDuring (stereo, f), 0);
    auto d = signal<double> (2, 4096);
    EXPECT_EQ (allocationsDuring (stereo, d), 0);

    stereo.emit = TestProduct::Emit::nan;
    stereo.captureWrite.store (stereo.captureCapacity.load() - 10); // capture filling up
    EXPECT_EQ (allocationsDuring (stereo, f), 0);

    TestProduct mono (testProductSpec (true));
    // Mono in, stereo out, chosen before prepareToPlay; the buffer still needs two channels
    // because the output has two.
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    mono.prepareToPlay (48000.0, 512);
    auto m = signal<float> (2, 512);
    EXPECT_EQ (allocationsDuring (mono, m), 0);

    // Processing without a prior prepareToPlay must not fall back on allocating late.
    TestProduct unprepared;
    auto u = signal<float> (2, 512);
    EXPECT_EQ (allocationsDuring (unprepared, u), 0);
}
