/*
 * Looks up the compiled-in images and paints the install button. An image is found by comparing
 * the name with the original file name of each known resource, and is then decoded through JUCE's
 * image cache.
 */
#include "InstallerLook.h"

#include "InstallerAssets.h"
#include "look/PaintHelpers.h"

namespace mavelo::installer
{
juce::Image loadInstallerImage (const juce::String& fileName)
{
    static const char* const resources[] = { "logo_png", "tray_png", "cloud_png" };
    for (const auto* resource : resources)
    {
        if (fileName != juce::String (InstallerAssets::getNamedResourceOriginalFilename (resource)))
            continue;
        int size = 0;
        if (const auto* data = InstallerAssets::getNamedResource (resource, size); data != nullptr && size > 0)
            return juce::ImageCache::getFromMemory (data, size);
    }
    return {};
}

CandyButton::CandyButton() : juce::Button ("install") {}

CandyButton::~CandyButton() = default;

void CandyButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled(); // this button and all its parents
    // The pill leaves 6 pixels free at each side and 8 above and below, so a 240 by 64 button gets
    // a 228 by 48 pill. jmax keeps a tiny button from giving a negative size.
    const juce::Rectangle<float> box (6.0f, 8.0f, (float) juce::jmax (0, getWidth() - 12), (float) juce::jmax (0, getHeight() - 16));
    const juce::Colour pill (colour);

    // A disabled button is a plain light grey pill, not the faded form.
    drawGlossyPill (g, enabled ? pill : juce::Colour (0xffd3d3d3), true, highlighted && enabled, down, pill.brighter (0.4f), box);

    g.setColour (juce::Colours::white);
    g.setFont (makeRoundedFont (20.0f));
    // The caption sits 2 pixels lower while the button is pressed.
    g.drawText (getButtonText(), down ? box.translated (0.0f, 2.0f) : box, juce::Justification::centred, true);
}
} // namespace mavelo::installer
