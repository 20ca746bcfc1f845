#pragma once
// The family look and feel: candy pill buttons with icons, the SPRINKLE face, rounded fonts,
// dark popups, photographic knobs and faders. One shared instance per process.
#include <juce_gui_basics/juce_gui_basics.h>

namespace mavelo
{
class MaveloLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MaveloLookAndFeel();

    // The process-wide instance, built on first use and destroyed at exit.
    static MaveloLookAndFeel& getShared();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider& slider) override;
};

// The same shared instance, for callers that prefer a free function.
MaveloLookAndFeel& sharedLookAndFeel();
} // namespace mavelo
