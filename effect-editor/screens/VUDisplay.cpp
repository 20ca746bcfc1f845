/*
 * Shows the first published value as a needle with eased movement and the labelled values as text
 * beside it. tick() moves needleDb, and paint() turns it into an angle with the same function that
 * places the scale marks, so needle and marks agree. The readouts take the published values
 * directly and can run ahead of the needle.
 */
#include "VUDisplay.h"

#include "look/PaintHelpers.h"

#include <cmath>

namespace mavelo
{
namespace
{
const juce::Colour white (0xffffffff);
const juce::Colour black (0xff000000);

// Maps 0 to +0.95 radians at the right and 20 to -0.95 at the left. The power below 1 widens the
// low end: 5 lands at about 0.12, so the first quarter of the range takes over two fifths of the
// sweep. A negative v would make pow return NaN, hence the clamp in needleAngle().
float scaleAngle (float v)
{
    return (1.0f - std::pow (v / 20.0f, 0.6f)) * 1.9f - 0.95f;
}
} // namespace

void VUDisplay::tick()
{
    const auto x = displayValue (0);
    needleDb += (x - needleDb) * (x > needleDb ? attack : release);
    // A NaN kept here would carry into every later tick, and the needle would never follow the
    // value again.
    needleDb = finiteOrZero (needleDb); // published values swinging across the whole float range
}

float VUDisplay::needleAngle (float db)
{
    return scaleAngle (juce::jlimit (0.0f, 20.0f, finiteOrZero (db)));
}

void VUDisplay::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    paintBackground (g);

    const auto a = H - 28.0f;
    const auto yF = (juce::jmax (a, 0.0f) - a) / 2.0f + 14.0f;
    const auto fw = juce::jmin (420.0f, 0.58f * W);
    const auto px = 18.0f + fw / 2.0f;
    // The pivot lies a tenth of the face height below the face: H 328 gives a 300 and py 344,
    // while the face ends at y 314.
    const auto py = yF + a + 0.1f * a;
    auto at = [px, py] (float r, float theta) { return juce::Point<float> (px + r * std::sin (theta), py - r * std::cos (theta)); };

    // The meter face needs a positive height; a screen shorter than its margins shows only readouts.
    if (a > 0.0f)
    {
        const juce::Rectangle<float> face (18.0f, yF, fw, a);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff3c4), 0.0f, yF, juce::Colour (0xffffd98a), 0.0f, yF + a, false));
        g.fillRoundedRectangle (face, 14.0f);
        g.setColour (black);
        g.drawRoundedRectangle (face, 14.0f, 2.0f);

        for (auto v : { 20, 10, 7, 5, 3, 2, 1, 0 })
        {
            const auto colour = v <= 3 ? juce::Colour (warningRed) : black;
            const auto theta = scaleAngle ((float) v);
            g.setColour (colour);
            g.drawLine ({ at (0.86f * a, theta), at (0.93f * a, theta) }, 2.0f);
            text (g, juce::String (v), juce::Rectangle<float> (24.0f, 14.0f).withCentre (at (0.78f * a, theta)),
                  juce::Justification::centred, 11.0f);
        }

        g.setColour (black);
        const auto captionTop = yF + 0.62f * a;
        text (g, "GAIN REDUCTION", { 18.0f, captionTop, fw, juce::jmin (16.0f, juce::jmax (0.0f, yF + a - captionTop)) },
              juce::Justification::centred, 12.0f);

        {
            // The clip hides the stretch of needle between the pivot and the face. The saved state
            // ends with this block, so the bead and the readouts are drawn without that clip.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (juce::roundToInt (18.0f), juce::roundToInt (yF), juce::roundToInt (fw), juce::roundToInt (a));
            g.setColour (juce::Colour (highlightPink));
            g.drawLine ({ juce::Point<float> (px, py), at (0.95f * a, needleAngle (needleDb)) }, 3.0f);
        }

        drawBead (g, paletteColour (2), { px, yF + a - 4.0f }, 16.0f);
    }

    // Readouts, one row of 44 per meter label.
    const auto x = fw + 42.0f;
    juce::Rectangle<float> panel (x, 18.0f, juce::jmax (0.0f, juce::jmax (0.0f, W - 36.0f) + 18.0f - x), juce::jmax (0.0f, H - 36.0f));
    const auto& labels = processor.spec->meterLabels;
    for (int i = 0; i < labels.size(); ++i)
    {
        // Of each full row the label takes 16 and leaves 28 for the value; rows past the panel's
        // bottom shrink to zero height.
        auto row = cutRow (panel, 44.0f);
        auto line = cutRow (row, 16.0f);
        g.setColour (white.withAlpha ((juce::uint8) 0xb2));
        text (g, labels[i], line, juce::Justification::left, 12.0f);
        if (i < MaveloProcessor::numDisplayValues)
        {
            g.setColour (white);
            text (g, juce::String ((double) displayValue (i), 1) + " dB", row, juce::Justification::left, 22.0f);
        }
    }
}
} // namespace mavelo
