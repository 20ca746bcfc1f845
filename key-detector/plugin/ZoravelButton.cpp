/*
 * Draws the large listen button, with a knob image as its body and a caption pill near the lower
 * edge. The board's timer sets showsListening, advances pulsePhase and repaints, so the button
 * runs no clock of its own; pulseScale() merely turns the phase into a size.
 */
#include "ZoravelButton.h"

#include "look/KnobDrawing.h"
#include "look/PaintHelpers.h"
#include "ReduceMotion.h"

#include <cmath>

namespace mavelo
{

float ZoravelButton::pulseScale() const
{
    const bool reduce = reduceMotionSetting ? reduceMotionSetting() : reduceMotion();
    if (! showsListening || reduce)
        return 1.0f;
    // Swings between 0.965 and 1.035. With the board adding 0.08 per 100 ms tick, one cycle takes
    // about 39 ticks, or 4 seconds.
    return 1.0f + 0.035f * std::sin (2.0f * pulsePhase);
}

void ZoravelButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Rectangle<float> r (8.0f, 8.0f, std::max (0.0f, w - 16.0f), std::max (0.0f, h - 16.0f));
    if (down)
    {
        // A press insets each side by 4 percent: 9.76 pixels at a width of 260. The measurements
        // below derive from r, so the shadow, cap and pill follow.
        const float e = 0.04f * (w - 16.0f);
        r = { 8.0f + e, 8.0f + e, std::max (0.0f, w - 16.0f - 2.0f * e), std::max (0.0f, h - 16.0f - 2.0f * e) };
    }
    const float rad = r.getWidth() / 2.0f;
    const float cx = r.getCentreX(), bottom = r.getBottom();

    if (showsListening)
    {
        g.setColour (juce::Colour (0x40ff2d95));
        g.fillEllipse (r.expanded (6.0f));
    }

    const auto& cap = loadKnobImage (capSlug, 256).cap;
    // Without a valid image the pill and caption are still drawn, so the button stays usable.
    if (cap.isValid())
    {
        const float s = pulseScale();
        g.setColour (juce::Colour (0x24000000));
        g.fillEllipse (juce::Rectangle<float> (1.3f * rad, 0.3f * rad).withCentre ({ cx, bottom - 0.12f * rad }));

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Images take on the opacity of the current colour, so the shadow's faint alpha has to be
        // undone first.
        g.setOpacity (1.0f);
        const auto box = juce::Rectangle<float> (1.25f * s * r.getWidth(), 1.25f * s * r.getHeight())
                             .withCentre (r.getCentre().translated (0.0f, 0.12f * rad));
        // The smaller ratio fits the image inside the box without distorting it.
        const float scale = std::min (box.getWidth() / (float) cap.getWidth(), box.getHeight() / (float) cap.getHeight());
        const auto drawn = juce::Rectangle<float> ((float) cap.getWidth() * scale, (float) cap.getHeight() * scale)
                               .withCentre (box.getCentre());
        g.drawImageTransformed (cap, juce::AffineTransform::scale (scale).translated (drawn.getX(), drawn.getY()));
    }

    const auto pill = juce::Rectangle<float> (1.1f * rad, 44.0f).withCentre ({ cx, bottom - 30.0f });
    drawGlossyPill (g, juce::Colour (showsListening ? 0xffff2d95 : 0xff1b1030), true, highlighted, down,
                    juce::Colour (0xffb9ef5a), pill);

    const juce::String caption = showsListening ? "STOP" : (highlighted ? "LISTEN!" : "LISTEN");
    g.setColour (juce::Colours::white);
    g.setFont (makeRoundedFont (22.0f));
    g.drawText (caption, pill.translated (0.0f, down ? 2.0f : 0.0f), juce::Justification::centred, true);
}

} // namespace mavelo
