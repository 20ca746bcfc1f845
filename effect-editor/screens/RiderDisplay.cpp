/*
 * Records one level and ride pair per tick in a ring and draws it as two traces over a target
 * band, oldest at the left. paint() only reads the ring, so the time axis follows the ticks and
 * not the number of repaints. Band, target line and traces share one clamped dB scale, while the
 * ride pill has its own.
 */
#include "RiderDisplay.h"

#include "look/PaintHelpers.h"

namespace mavelo
{
namespace
{
const juce::Colour white (0xffffffff);
const juce::Colour black (0xff000000);
} // namespace

void RiderDisplay::tick()
{
    // The ride is published at index 0 and the level at index 1, the reverse of the field order in
    // Entry.
    history[(size_t) writeIndex] = { displayValue (1), displayValue (0) };
    writeIndex = (writeIndex + 1) % historySize;
}

void RiderDisplay::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    paintBackground (g);

    const auto p2 = paletteColour (2);
    const auto p3 = paletteColour (3);
    const auto aw = juce::jmax (0.0f, W - 28.0f);
    const auto ah = juce::jmax (0.0f, H - 28.0f);
    const auto cw = juce::jmin (aw, 90.0f);
    const auto colX = 14.0f + aw - cw;
    const auto gw = juce::jmax (0.0f, aw - 110.0f);
    const auto yB = 14.0f + ah;
    const auto th = juce::jmin (ah, 14.0f);

    const auto target = rawValue (0);
    const auto range = rawValue (1);

    // One level scale below the caption for the band, the target line and the traces, so a
    // level sitting on target is drawn on the target line.
    auto yH = [yB, ah, th] (float v) { return yB - (juce::jlimit (-60.0f, 0.0f, v) + 60.0f) / 60.0f * (ah - th); };

    // With H at 328 the scale runs from y 28 at 0 dB to y 314 at -60 dB. A target of -18 with a
    // range of 6 gives a band from about y 85 to y 142.
    const auto bandTop = yH (target + range), bandBottom = yH (target - range);
    g.setColour (p2.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (14.0f, juce::jmin (bandTop, bandBottom), 14.0f + gw,
                                                            juce::jmax (bandTop, bandBottom)));

    g.setColour (p3);
    if (gw > 0.0f)
        g.fillRect (juce::Rectangle<float> (14.0f, std::trunc (yH (target)), gw, 1.0f));
    text (g, "TARGET " + juce::String ((double) target, 1) + " dB", { 14.0f, 14.0f, gw, th }, juce::Justification::right, 11.0f);

    juce::Path levelTrace, riddenTrace;
    for (int i = 0; i < historySize; ++i)
    {
        // Starting at writeIndex reads the oldest entry first: with writeIndex 5, i 0 reads entry
        // 5 and i 239 wraps round to entry 4.
        const auto& e = history[(size_t) ((writeIndex + i) % historySize)];
        // Dividing by historySize - 1 puts the newest point exactly on the right edge.
        const auto x = 14.0f + (float) i * gw / (float) (historySize - 1);
        const juce::Point<float> a (x, yH (e.level)), b (x, yH (e.level + e.ride));
        if (i == 0)
        {
            levelTrace.startNewSubPath (a);
            riddenTrace.startNewSubPath (b);
        }
        else
        {
            levelTrace.lineTo (a);
            riddenTrace.lineTo (b);
        }
    }
    g.setColour (white.withAlpha ((juce::uint8) 0x59));
    g.strokePath (levelTrace, juce::PathStrokeType (1.5f));
    g.setColour (p2);
    g.strokePath (riddenTrace, juce::PathStrokeType (2.5f));

    // Ride track and pill: +12 dB at the top, -12 dB at the bottom.
    const auto trackH = ah - 30.0f;
    if (trackH > 0.0f)
    {
        g.setColour (black.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (colX + (cw - 10.0f) / 2.0f, 29.0f, 10.0f, trackH, 5.0f);
    }

    const auto r = displayValue (0);
    // The position is clamped to 12 dB either way but the printed number is not, so a ride of 15
    // reads +15.0 with the pill at the top. With trackH at 270, 0 dB sits at y 164.
    const auto pillY = (29.0f + trackH) - (juce::jlimit (-12.0f, 12.0f, r) + 12.0f) / 24.0f * trackH;
    const juce::Rectangle<float> pill (colX + cw / 2.0f - 30.0f, pillY - 13.0f, 60.0f, 26.0f);
    drawPill (g, p3, true, pill);
    g.setColour (white);
    text (g, (r >= 0.0f ? "+" : "") + juce::String ((double) r, 1), pill, juce::Justification::centred, 13.0f);

    text (g, "RIDE", { colX, yB - th, cw, th }, juce::Justification::centred, 13.0f);
}
} // namespace mavelo
