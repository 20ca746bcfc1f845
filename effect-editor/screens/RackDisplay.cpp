/*
 * Draws a stack of pills from the layer switches and published values, plus a fixed panel of
 * title, note and face beside them. On a timer tick pictureChanged() compares a freshly built text
 * key with the one paint() kept, so an unchanged stack costs no repaint. paint() and rowsKey()
 * must therefore spell that key the same way. The panel comes from paintStill() when the frame
 * holds the still picture and from paint() otherwise.
 */
#include "RackDisplay.h"

#include "look/PaintHelpers.h"

namespace mavelo
{
namespace
{
const juce::Colour white (0xffffffff);
} // namespace

const std::array<juce::Colour, 6>& RackDisplay::layerColours()
{
    static const std::array<juce::Colour, 6> colours { juce::Colour (0xffff4f7b), juce::Colour (0xff9b5cff),
                                                       juce::Colour (0xffffe34d), juce::Colour (0xffff9a2e),
                                                       juce::Colour (0xfffff0c8), juce::Colour (0xff3fb8ff) };
    return colours;
}

// Searches the parameter list by id, so the switches may sit anywhere in it; layer 0 looks for
// on1. The position found also indexes the raw values. Without such a parameter the layer counts
// as off.
bool RackDisplay::layerOn (int layer) const
{
    const auto& params = processor.spec->params;
    const auto id = "on" + juce::String (layer + 1);
    for (size_t p = 0; p < params.size(); ++p)
        if (params[p].id == id)
            return rawValue ((int) p) > 0.5f;
    return false;
}

void RackDisplay::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    paintBackground (g);

    const auto lw = juce::jmax (0.0f, 0.62f * W);
    const auto xr = juce::jmax (0.0f, lw - 12.0f) + 22.0f;

    const auto& labels = processor.spec->meterLabels;
    const int n = labels.size();
    juce::String key; // what the rows show, as rowsKey() spells it
    if (n > 0)
    {
        const auto hh = juce::jmax (0.0f, H - 32.0f);
        const auto rh = hh / (float) n;
        for (int i = 0; i < n; ++i)
        {
            const bool on = layerOn (i);
            key << (on ? "1" : "0");
            // Rows are counted from the bottom. With H at 332 and six labels, hh is 300 and rh is
            // 50, so row 0 starts at y 266 and row 5 at y 16.
            const auto y = (16.0f + hh) - (float) (i + 1) * rh;
            // The inset shrinks by 2 per row, so a pill is 4 wider than the one below it: at W
            // 1000, xr is 630, row 0 spans 38 to 614 and row 1 spans 36 to 616.
            const auto e = 16.0f - 2.0f * (float) i;
            const juce::Rectangle<float> pill (22.0f + e, y + 2.0f, juce::jmax (0.0f, juce::jmax (0.0f, xr - (22.0f + e)) - e),
                                               juce::jmax (0.0f, rh - 4.0f));
            if (on)
                drawPill (g, layerColours()[(size_t) (i % 6)], true, pill);
            else
                drawPill (g, juce::Colour (0xff555566), false, pill);

            const auto textBox = pill.reduced (14.0f, 0.0f);
            g.setColour (on ? juce::Colour (inkColour) : white.withAlpha ((juce::uint8) 0x80));
            text (g, juce::String (i + 1) + "  " + labels[i], textBox, juce::Justification::centredLeft, 13.0f);
            if (! on)
                text (g, "OFF", textBox, juce::Justification::centredRight, 13.0f);
            else if (i < MaveloProcessor::numDisplayValues)
            {
                const auto value = juce::String ((double) displayValue (i), 1) + processor.spec->meterUnit (i);
                text (g, value, textBox, juce::Justification::centredRight, 13.0f);
                key << value;
            }
            key << "|";
        }
    }

    // A paint of the whole screen is what the rows show from now on.
    rowsShown = g.getClipBounds().contains (getLocalBounds());
    // A partial paint leaves the old key in place, but pictureChanged() ignores it while rowsShown
    // is false, so the next tick asks for a full repaint.
    if (rowsShown)
        shownRows = key;

    if (! isStillDrawnByFrame())
        paintTitlePanel (g);
}

void RackDisplay::paintStill (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    ScreenView::paintStill (g);
    paintTitlePanel (g);
}

bool RackDisplay::pictureChanged()
{
    return ! rowsShown || rowsKey() != shownRows;
}

juce::String RackDisplay::rowsKey() const
{
    juce::String key;
    const int n = processor.spec->meterLabels.size();
    for (int i = 0; i < n; ++i)
    {
        // A lasting difference from the key built in paint(), even in a separator, would make
        // every tick repaint. Values enter as rounded text, so a move from 3.21 to 3.24 counts as
        // no change.
        key << (layerOn (i) ? "1" : "0");
        if (layerOn (i) && i < MaveloProcessor::numDisplayValues)
            key << juce::String ((double) displayValue (i), 1) << processor.spec->meterUnit (i);
        key << "|";
    }
    return key;
}

void RackDisplay::paintTitlePanel (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto lw = juce::jmax (0.0f, 0.62f * W);

    // Title panel: title, note and the face below them.
    const auto x = lw + 32.0f;
    const auto tw = juce::jmax (0.0f, juce::jmax (0.0f, W - 36.0f) + 18.0f - x);
    const auto ph = juce::jmax (0.0f, H - 36.0f);
    const auto th = juce::jmin (22.0f, ph);
    g.setColour (white);
    text (g, title, { x, 18.0f, tw, th }, juce::Justification::left, 15.0f);

    // The note takes up to 80 below the title and the face is centred in what remains: H 336 gives
    // ph 300, th 22, nh 80 and fy 219.
    const auto nh = juce::jmin (ph - th, 80.0f);
    g.setColour (white.withAlpha ((juce::uint8) 0xbf));
    g.setFont (makeRoundedFont (12.0f));
    g.drawFittedText (note, juce::roundToInt (x), juce::roundToInt (18.0f + th), juce::roundToInt (tw), juce::roundToInt (nh),
                      juce::Justification::topLeft, 6, 0.0f);

    const auto fx = x + tw / 2.0f;
    const auto fy = 18.0f + th + nh + (ph - th - nh) / 2.0f;
    drawGooglyEye (g, paletteColour (2), { fx - 30.0f, fy + 20.0f }, 26.0f);
    drawGooglyEye (g, paletteColour (2), { fx + 30.0f, fy + 20.0f }, 26.0f);
    drawStar (g, juce::Colour (anchorYellow), { fx + 70.0f, fy - 14.0f }, 14.0f, 0.2f);
}
} // namespace mavelo
