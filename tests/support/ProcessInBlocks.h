#pragma once

// Drives an in-process plug-in as a host does: a stereo signal in host blocks through
// processBlock with double buffers, written back in place.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace mavelo::test
{
// onBlock (samplesDone) runs after every block, e.g. to read the meters.
template <typename OnBlock>
void processInBlocks (juce::AudioProcessor& plugin, std::vector<double>& left, std::vector<double>& right,
                      int block, OnBlock&& onBlock)
{
    juce::MidiBuffer midi;
    for (size_t pos = 0; pos < left.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - pos);
        juce::AudioBuffer<double> buffer (2, n);
        buffer.copyFrom (0, 0, left.data() + pos, n);
        buffer.copyFrom (1, 0, right.data() + pos, n);
        plugin.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, left.data() + pos);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, right.data() + pos);
        onBlock (pos + (size_t) n);
    }
}
} // namespace mavelo::test
