// The audio path allocates nothing: every operator new during processBlock is counted.

#include "TestProduct.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };

void note() noexcept
{
    if (counting.load())
        allocations.fetch_add (1);
}

// JUCE's HeapBlock (and with it AudioBuffer) allocates through malloc, not operator new, so
// malloc, calloc and realloc are counted too, forwarded to glibc's own allocator. The address
// sanitiser brings its own malloc; there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool mallocCounted = false;
#else
constexpr bool mallocCounted = true;
#endif

void* allocate (std::size_t size)
{
    if (! mallocCounted)
        note();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if ! defined(__SANITIZE_ADDRESS__)
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    note();
    return __libc_realloc (p, size);
}
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (! mallocCounted)
        note();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace mavelo;
using mavelo::testing::TestProduct;
using mavelo::testing::testProductSpec;

namespace
{
template <typename Sample>
int allocationsDuring (MaveloProcessor& p, juce::AudioBuffer<Sample>& buffer)
{
    juce::MidiBuffer midi;
    allocations.store (0);
    counting.store (true);
    p.processBlock (buffer, midi);
    counting.store (false);
    return allocations.load();
}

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

TEST (AudioPath, CountingSeesAnAllocation)
{
    counting.store (true);
    allocations.store (0);
    auto* p = new int (3);
    counting.store (false);
    delete p;
    EXPECT_EQ (allocations.load(), 1) << "the replaced operator new is in use";

    if (! mallocCounted)
        GTEST_SKIP() << "malloc belongs to the sanitiser here";

    counting.store (true);
    allocations.store (0);
    {
        juce::AudioBuffer<float> heapBlock (2, 64);
    }
    counting.store (false);
    EXPECT_GE (allocations.load(), 1) << "an AudioBuffer's malloc is counted";
}

TEST (AudioPath, ProcessBlockAllocatesNothing)
{
    TestProduct stereo;
    stereo.prepareToPlay (8000.0, 256);
    stereo.captureWrite.store (0);
    stereo.scanState.store (ScanState::listening);

    auto f = signal<float> (2, 1000); // four chunks, capture appending
    EXPECT_EQ (allocationsDuring (stereo, f), 0);
    auto d = signal<double> (2, 4096);
    EXPECT_EQ (allocationsDuring (stereo, d), 0);

    stereo.emit = TestProduct::Emit::nan;
    stereo.captureWrite.store (stereo.captureCapacity.load() - 10); // capture filling up
    EXPECT_EQ (allocationsDuring (stereo, f), 0);

    TestProduct mono (testProductSpec (true));
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    mono.prepareToPlay (48000.0, 512);
    auto m = signal<float> (2, 512);
    EXPECT_EQ (allocationsDuring (mono, m), 0);

    TestProduct unprepared;
    auto u = signal<float> (2, 512);
    EXPECT_EQ (allocationsDuring (unprepared, u), 0);
}
