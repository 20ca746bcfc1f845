#pragma once
// The family's candy look: stateless drawing helpers, the two colour tables and the loader of
// the compiled-in images. Every helper draws in the caller's float coordinates.
#include <array>
#include <juce_graphics/juce_graphics.h>

namespace mavelo
{
// The family's fixed colours.
constexpr juce::uint32 inkColour = 0xff1b1030;
constexpr juce::uint32 highlightPink = 0xffff2d95;
constexpr juce::uint32 warningRed = 0xffff2d55;
constexpr juce::uint32 anchorYellow = 0xffffd400;

// The ring of candy dots on the board: 12 ARGB colours.
inline constexpr std::array<juce::uint32, 12> candyPalette {
    0xffff2d95, 0xffffd400, 0xff35c8ff, 0xff8a4dff, 0xff3ee07a, 0xffff7a1a,
    0xffffffff, 0xffff5ec4, 0xff00e0c6, 0xffffa3d9, 0xff4d7bff, 0xfffff06a };

// The seven sprinkle colours of the smart-scan button (built once, on first use).
const std::array<juce::Colour, 7>& sprinkleColours();

// "Arial Rounded MT Bold", plain, and "Helvetica Neue", bold, at the given height.
juce::Font makeRoundedFont (float height);
juce::Font makeLabelFont (float height);

// Cartoon icons.
void drawGooglyEye (juce::Graphics& g, juce::Colour iris, juce::Point<float> centre, float r);
void drawStar (juce::Graphics& g, juce::Colour fill, juce::Point<float> centre, float r, float angle);
void drawBead (juce::Graphics& g, juce::Colour tint, juce::Point<float> centre, float r);
void drawSoapBubble (juce::Graphics& g, juce::Point<float> centre, float r);
void drawSparkle (juce::Graphics& g, juce::Colour fill, juce::Point<float> centre, float r);

// Chrome lettering with a drop shadow, fitted on one line into the area.
void drawCandyText (juce::Graphics& g, const juce::String& text, juce::Colour shadow,
                    juce::Justification justification, juce::Rectangle<float> area, float fontHeight);

// A lozenge or LED; unlit it shows the colour faded. The three-argument form is always lit.
void drawPill (juce::Graphics& g, juce::Colour colour, bool lit, juce::Rectangle<float> r);
void drawPill (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> r);

// The candy button face: faded when not on, a halo when glowing, pushed in when down.
void drawGlossyPill (juce::Graphics& g, juce::Colour colour, bool on, bool glow, bool down,
                     juce::Colour glowColour, juce::Rectangle<float> body);

void drawChromePlate (juce::Graphics& g, juce::Rectangle<float> r, float corner);
void drawScreenBackground (juce::Graphics& g, juce::Colour base, juce::Rectangle<float> r);
void drawGlassPanel (juce::Graphics& g, juce::Colour tint, juce::Rectangle<float> r, float corner);

// A vertical fader: proportion 0 puts the cap on the bottom end of the track, 1 on the top.
void drawFader (juce::Graphics& g, juce::Colour fill, juce::Rectangle<float> bounds, float proportion);

// A column of round LEDs for -60 dB to +3 dB.
void drawLedMeter (juce::Graphics& g, juce::Colour base, juce::Rectangle<float> r, float levelDb);
// How many LEDs drawLedMeter lights for that level in that column: a meter whose count stays
// the same looks the same.
int litLedCount (juce::Rectangle<float> r, float levelDb);

// One of the compiled-in images by its exact file name; a null image when there is none.
juce::Image loadSharedImage (const juce::String& fileName);
} // namespace mavelo
