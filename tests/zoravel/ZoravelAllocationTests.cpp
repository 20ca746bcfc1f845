// The key detector's processBlock allocates nothing, listening or not, float and double,
// also for host blocks longer than announced.

#include "Zoravel.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

TEST (ZoravelAllocation, ProcessBlockAllocatesNothing)
{
    // One instance serves all cases and is prepared once, so switching listening and changing the
    // block length must not allocate either.
    mavelo::Zoravel z;
    z.prepareToPlay (48000.0, 512);
    juce::Random r (9);
    for (bool listening : { false, true })
    {
        z.listening = listening;
        for (int n : { 512, 3000 })
        {
            // Both buffers are created and filled outside allocationsDuring, which keeps their own
            // memory out of the count.
            juce::AudioBuffer<float> f (2, n);
            juce::AudioBuffer<double> d (2, n);
            int allocations = 0;
            for (int rep = 0; rep < 40; ++rep)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        f.setSample (c, i, r.nextFloat() - 0.5f);
                        d.setSample (c, i, r.nextDouble() - 0.5);
                    }
                allocations += mavelo::test::allocationsDuring (z, f);
                allocations += mavelo::test::allocationsDuring (z, d);
            }
            EXPECT_EQ (allocations, 0) << "listening " << listening << " block " << n;
        }
    }
    // Guards against an empty pass: a count of 0 would prove little if the blocks never led to an
    // analysis frame.
    EXPECT_GT (z.analyser->frames.load(), 5) << "frames ran inside the counted calls";
}
