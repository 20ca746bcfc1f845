#pragma once
// The vocal rider's screen: the last 240 frames of the input level and of the ridden level
// against the target band, and the current ride gain as a pill on a vertical track.

#include "ScreenView.h"

#include <array>

namespace mavelo
{
class RiderDisplay : public ScreenView
{
public:
    static constexpr int historySize = 240;

    struct Entry
    {
        float level = 0.0f; // measured level, dB
        float ride = 0.0f;  // ride gain, dB
    };

    explicit RiderDisplay (MaveloProcessor& processorToShow) : ScreenView (processorToShow) {}

    // Appends (level, ride) from the published values to the history.
    void tick() override;
    void paint (juce::Graphics& g) override;

    std::array<Entry, historySize> history {};
    int writeIndex = 0; // the entry the next tick writes: always the oldest
};
} // namespace mavelo
