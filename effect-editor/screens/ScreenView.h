#pragma once
// The common base of the five effect screens: holds the processor and the product palette and
// runs a 33 ms timer that advances the screen's own state (tick) and repaints it.
// Screens read the processor only through its lock-free published members and the response
// hooks; they never write to it.

#include "MaveloProcessor.h"
#include "look/FramedEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace mavelo
{
class ScreenView : public juce::Component, public juce::Timer, public StillContent
{
public:
    static constexpr int timerIntervalMs = 33;
    // A new screen is ticked this many times before its first paint, so that histories and
    // ballistics start from that many frames of data.
    static constexpr int initialTicks = 12;

    explicit ScreenView (MaveloProcessor& processorToShow);
    ~ScreenView() override;

    // Advances the screen's own state by one frame; the base has none.
    virtual void tick() {}

    // Calls tick initialTicks times; the board does this right after adding a new screen.
    void runInitialTicks();

    void timerCallback() override;

    // Whether what paint() would draw now differs from what the screen shows; a tick leaves a
    // screen whose picture stands still unrepainted. Unless a screen knows, it always differs.
    virtual bool pictureChanged() { return true; }

    // The screen's background, which the frame may hold in its cached layer.
    void paintStill (juce::Graphics& g) override;

    MaveloProcessor& processor;
    const std::uint32_t* colours; // the product palette, P0 to P5

protected:
    juce::Colour paletteColour (int index) const { return juce::Colour (colours[index]); }

    // Published values as the screens use them: anything not finite reads as 0, so a product
    // that publishes NaN cannot push geometry off to infinity.
    float displayValue (int index) const;
    float curvePoint (int index) const;
    float scopeSampleL (int ringIndex) const;
    float scopeSampleR (int ringIndex) const;
    // Ring index of sample k (oldest first) of the count samples written before writeIndex.
    static int scopeRingIndex (int writeIndex, int count, int k)
    {
        constexpr int ringSize = MaveloProcessor::scopeSize;
        return (((writeIndex - count + k) % ringSize) + ringSize) % ringSize;
    }
    // Raw value of parameter paramIndex of the PluginSpec; 0 when missing or not finite.
    float rawValue (int paramIndex) const;
    // The processor's sample rate, or the given fallback when it has none yet.
    double sampleRateOr (double fallback) const;

    // The first step of every screen's paint; nothing while the frame's layer holds it.
    void paintBackground (juce::Graphics& g);

    // Takes a row of the given height (or what is left) from the top of a panel.
    static juce::Rectangle<float> cutRow (juce::Rectangle<float>& panel, float height);

    // Draws text in a rounded font of the given height, with ellipsis.
    static void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box,
                      juce::Justification justification, float fontHeight);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenView)
};

// The screen for the product's display kind (curve for an unknown kind), not yet ticked.
std::unique_ptr<ScreenView> createScreen (MaveloProcessor& processor);

// Non-finite values read as 0.
inline float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
inline double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }
} // namespace mavelo
