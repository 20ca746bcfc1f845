// pushSamples allocates nothing, also when white noise fills a frame with peaks.

#include "engine/ChromaAnalyser.h"
#include "AllocationCounter.h"
#include "AudioMeasure.h"

#include <gtest/gtest.h>

#include <memory>

// Peaks, sums and the reset must all fit in storage set up before counting starts, so pushing
// 512-sample blocks of noise and then consuming a reset costs no allocation at any rate.
TEST (ZoravelAnalyserAllocation, PushSamplesAllocatesNothing)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto a = std::make_unique<mavelo::ChromaAnalyser>();
        a->prepareAnalyser (rate);
        a->lowLimit.store (1.0);
        a->highLimit.store (6000.0);
        const auto x = mavelo::measure::toFloat (mavelo::measure::noise ((int) rate * 3, 0.5, 3));
        mavelo::test::startCountingAllocations();
        for (size_t i = 0; i + 512 <= x.size(); i += 512)
            a->pushSamples (x.data() + i, 512);
        a->resetRequest.store (true);
        a->pushSamples (x.data(), 0);
        // Counting stops before the expectations so that their own work is not counted.
        const int allocations = mavelo::test::stopCountingAllocations();
        EXPECT_EQ (allocations, 0) << rate;
        // The peak list outlives the reset.
        EXPECT_GT (a->peaks.size(), 100u) << rate;
    }
}
