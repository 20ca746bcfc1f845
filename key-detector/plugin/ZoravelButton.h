#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mavelo
{

// The big round listen button: the key detector's cap image, breathing while listening, under
// a glossy caption pill ("LISTEN", "LISTEN!" on hover, "STOP" while listening). The board sets
// both fields on its timer and handles the clicks.
class ZoravelButton : public juce::Button
{
public:
    ZoravelButton() : juce::Button ("LISTEN") {}

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The image scale for the current state: 1 unless listening with motion allowed.
    float pulseScale() const;

    bool showsListening = false;
    float pulsePhase = 0.0f;

    // Whether the desktop asks for reduced motion; the platform's setting unless replaced.
    std::function<bool()> reduceMotionSetting;
    // The knob images whose 256-pixel cap the face shows.
    juce::String capSlug { "zoravel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoravelButton)
};

} // namespace mavelo
