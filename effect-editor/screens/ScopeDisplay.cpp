#include "ScopeDisplay.h"

#include "look/PaintHelpers.h"

namespace mavelo
{
namespace
{
const juce::Colour white (0xffffffff);
const juce::Colour black (0xff000000);
} // namespace

void ScopeDisplay::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    paintBackground (g);

    // A screen smaller than the scope's margins has no scope and no room for the readout.
    const auto d = juce::jmin (W, H) - 40.0f;
    if (d <= 0.0f)
        return;

    const auto t = (juce::jmax (0.0f, H - 28.0f) - d) / 2.0f + 14.0f;
    const auto cx = 30.0f + d / 2.0f;
    const auto cy = t + d / 2.0f;

    // Axes: the circle, the L and R diagonals and the M vertical.
    g.setColour (white.withAlpha ((juce::uint8) 0x1f));
    g.drawEllipse (30.0f, t, d, d, 1.0f);
    g.drawLine (30.0f, t, 30.0f + d, t + d);
    g.drawLine (30.0f + d, t, 30.0f, t + d);
    g.drawLine (cx, t, cx, t + d, 1.5f);

    g.setColour (white.withAlpha ((juce::uint8) 0x80));
    text (g, "M", { cx - 10.0f, t - 13.0f, 20.0f, 14.0f }, juce::Justification::centred, 11.0f);
    text (g, "L", { 20.0f, t - 7.0f, 20.0f, 14.0f }, juce::Justification::centred, 11.0f);
    text (g, "R", { 20.0f + d, t - 7.0f, 20.0f, 14.0f }, juce::Justification::centred, 11.0f);

    const auto s = 0.45f * d;

    // The newest samples, oldest first; the audio thread may be writing meanwhile.
    // A sample beyond this limit puts its dot farther from the centre than the screen is wide
    // or high, whatever the other channel holds, so limiting it moves no visible dot; it keeps
    // the sums finite.
    const auto limit = (juce::jmax (W, H) + 4.0f) / (s * 0.7071f) + 1.0f;
    const int w = processor.scopeWrite.load (std::memory_order_relaxed);
    float left[numDots], right[numDots];
    for (int k = 0; k < numDots; ++k)
    {
        const int index = scopeRingIndex (w, numDots, k);
        left[k] = juce::jlimit (-limit, limit, scopeSampleL (index));
        right[k] = juce::jlimit (-limit, limit, scopeSampleR (index));
    }

    const auto p2 = paletteColour (2);
    const auto p3 = paletteColour (3);
    for (int i = 0; i < numDots; ++i)
    {
        const auto x = cx + s * 0.7071f * (right[i] - left[i]);
        const auto y = cy - s * 0.7071f * (left[i] + right[i]);
        g.setColour ((i % 3 == 0 ? p3 : p2).withAlpha (0.25f + 0.6f * (float) i / (float) numDots));
        g.fillRect (juce::Rectangle<float> (x, y, 2.0f, 2.0f));
    }

    // Readout panel right of the scope.
    const auto x = 30.0f + d + 30.0f;
    const auto pw = juce::jmax (0.0f, juce::jmax (0.0f, W - 32.0f) + 16.0f - x);
    juce::Rectangle<float> panel (x, 16.0f, pw, juce::jmax (0.0f, H - 32.0f));
    const auto panelBottom = panel.getBottom();
    const auto c = displayValue (0);

    g.setColour (white);
    text (g, "CORRELATION", cutRow (panel, 20.0f), juce::Justification::left, 13.0f);

    const auto barRow = cutRow (panel, 22.0f);
    g.setColour (black.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (barRow, 11.0f);
    const auto xc = x + pw / 2.0f;
    const auto xe = xc + pw * c / 2.0f;
    drawPill (g, c < 0.0f ? juce::Colour (warningRed) : p2, true,
              { juce::jmin (xc, xe), barRow.getY(), std::abs (xe - xc) + 4.0f, barRow.getHeight() });

    const auto scaleRow = cutRow (panel, 16.0f);
    const auto y4 = scaleRow.getBottom();
    auto boxCutToPanel = [&] (float top) {
        return juce::Rectangle<float> (x, top, pw, juce::jlimit (0.0f, 16.0f, panelBottom - top));
    };
    g.setColour (white);
    text (g, "-1", scaleRow, juce::Justification::left, 13.0f);
    text (g, juce::String ((double) c, 2), boxCutToPanel (y4 - 16.0f), juce::Justification::centred, 13.0f);
    text (g, "+1", boxCutToPanel (y4 - 32.0f), juce::Justification::right, 13.0f);

    g.setColour (white.withAlpha ((juce::uint8) 0xb2));
    g.setFont (makeRoundedFont (12.0f));
    const auto noteLeft = juce::roundToInt (x), noteTop = juce::roundToInt (y4 + 14.0f);
    const auto noteRight = juce::roundToInt (x + pw), noteBottom = juce::roundToInt (panelBottom);
    g.drawFittedText (note, { noteLeft, noteTop, noteRight - noteLeft, juce::jmax (0, noteBottom - noteTop) },
                      juce::Justification::topLeft, 4, 0.0f);
}
} // namespace mavelo
