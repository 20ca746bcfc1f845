#pragma once

// Counts heap allocations made while counting is on. Link AllocationCounter.cpp into an
// executable of its own: it replaces the global operator new (and malloc, calloc and realloc
// where no sanitiser brings its own), so it must not share a process with other suites'
// assumptions about the allocator. A bundle loaded with dlopen is counted too once the
// executable exports these functions (see tests/wrapper).

#include <juce_audio_processors/juce_audio_processors.h>

namespace mavelo::test
{
// False under the address sanitiser, whose malloc cannot be replaced: there only operator new
// is counted.
bool mallocCounted() noexcept;

// Counts the calling thread's allocations until it stops counting.
void startCountingAllocations() noexcept;
int stopCountingAllocations() noexcept; // the allocations since the start

// Allocations made by one processBlock call, or with bypassed one processBlockBypassed call
// (the host's bypass).
template <typename Sample>
int allocationsDuring (juce::AudioProcessor& p, juce::AudioBuffer<Sample>& buffer, bool bypassed = false)
{
    juce::MidiBuffer midi;
    startCountingAllocations();
    if (bypassed)
        p.processBlockBypassed (buffer, midi);
    else
        p.processBlock (buffer, midi);
    return stopCountingAllocations();
}
} // namespace mavelo::test
