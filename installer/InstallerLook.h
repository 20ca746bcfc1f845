#pragma once
// The installer's small drawing pieces: its two colours, its own three images and its only
// button, a glossy candy pill with a white caption.
#include <juce_gui_basics/juce_gui_basics.h>

namespace mavelo::installer
{
// Title, status and footer text.
constexpr juce::uint32 installerInk = 0xff1b1030;
// The button's pink.
constexpr juce::uint32 installerCandy = 0xffd9006f;

// "logo.png" (480 by 142), "tray.png" (900 by 165) or "cloud.png" (300 by 165) from the
// installer's compiled-in images, by exact, case-sensitive file name, decoded once per process;
// an invalid image for any other name.
juce::Image loadInstallerImage (const juce::String& fileName);

class CandyButton : public juce::Button
{
public:
    CandyButton();
    ~CandyButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::uint32 colour = installerCandy; // the pill when enabled
};
} // namespace mavelo::installer
