#pragma once
// The stereo widener's screen: a vectorscope of the newest output samples, a correlation bar
// and a note on how the widener keeps the mono sum intact. Keeps no state between frames.

#include "ScreenView.h"

namespace mavelo
{
class ScopeDisplay : public ScreenView
{
public:
    static constexpr int numDots = 1024;

    explicit ScopeDisplay (MaveloProcessor& processorToShow) : ScreenView (processorToShow) {}

    void paint (juce::Graphics& g) override;

    static constexpr const char* note =
        "Lows stay mono below the MONO crossover; the spread comb is complementary, so the mono sum is untouched.";
};
} // namespace mavelo
