/*
 * Draws a rotary knob in two ways, from a filmstrip and a cap image or purely from vector shapes,
 * and keeps the images in a process-wide cache. A caller fetches an entry with loadKnobImage() and
 * hands it to drawImageKnob(), which picks the strip frame through knobFrameIndex();
 * drawVectorKnob() needs no images. Both drawings sweep 270 degrees for a slider position from 0
 * to 1.
 */
#include "KnobDrawing.h"

#include <map>

#include "PaintHelpers.h"

namespace mavelo
{
namespace
{
std::map<juce::String, KnobImages>& knobImageCache()
{
    static std::map<juce::String, KnobImages> cache;
    return cache;
}

juce::PathStrokeType curvedRounded (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

const KnobImages& loadKnobImage (const juce::String& slug, int size)
{
    auto& cache = knobImageCache();
    const auto key = slug + "@" + juce::String (size);
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    KnobImages entry;
    entry.base = loadSharedImage ("knob_base_" + juce::String (size) + ".png");
    entry.cap = loadSharedImage ("knob_" + slug + "_" + juce::String (size) + ".png");
    // Frames are square and stacked vertically, so a strip 128 wide and 8192 high holds 64 of
    // them.
    entry.frameCount = entry.base.isValid() ? juce::jmax (1, entry.base.getHeight() / entry.base.getWidth()) : 64;
    // The returned reference survives later insertions because std::map does not move its nodes.
    // Erasing entries or switching to a container that relocates them would break callers that
    // hold one.
    return cache.emplace (key, entry).first->second;
}

std::size_t knobImageCacheSize()
{
    return knobImageCache().size();
}

int knobFrameIndex (int frames, float sliderPos)
{
    // With 64 frames a position of 0.25 gives 63 * 0.25 = 15.75, so frame 16. Positions outside
    // 0..1 are clamped to the first or last frame, and the inner jmax keeps the upper limit from
    // going below 0 when frames is 0.
    return juce::jlimit (0, juce::jmax (0, frames - 1), juce::roundToInt ((float) (frames - 1) * sliderPos));
}

void drawImageKnob (juce::Graphics& g, const KnobImages& images, juce::Rectangle<float> bounds, float sliderPos,
                    juce::Colour fill, bool hovered)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // s is the side of a whole square frame, of which only a crop of 0.8 by 0.94 is shown. Bounds
    // of 100 by 94 give min (125, 100) = 100, so the crop is 80 wide and starts 10 in from the
    // left.
    const auto s = juce::jmin (w / 0.8f, h / 0.94f);
    const auto ix = x + (w - 0.8f * s) / 2, iy = y + (h - 0.94f * s) / 2;

    // The value ring, seen in perspective around the knob's base; angle 0 is its front.
    const auto ringX = ix + 0.4f * s, ringY = iy + 0.76f * s;
    auto ringPath = [&] (float sweepDegrees)
    {
        juce::Path p;
        for (int i = 0; i <= 40; ++i)
        {
            // With sin for x and cos for y, and y growing downwards, the ring starts at the back
            // left, passes the front at half value and ends at the back right.
            const auto a = juce::degreesToRadians (-135.0f + (float) i * sweepDegrees / 40.0f);
            const juce::Point<float> pt (ringX + 0.4f * s * std::sin (a), ringY + 0.18f * s * std::cos (a));
            if (i == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }
        return p;
    };

    g.setColour (juce::Colour (0x38000000));
    g.strokePath (ringPath (270.0f), curvedRounded (0.045f * s));

    // Near zero the arc would be little more than its round end caps, so it is left out.
    if (sliderPos > 0.001f)
    {
        const auto arc = ringPath (270.0f * sliderPos);
        g.setColour (fill.withAlpha ((juce::uint8) 0x59));
        g.strokePath (arc, curvedRounded (0.09f * s));
        g.setColour (fill);
        g.strokePath (arc, curvedRounded (0.045f * s));
    }

    const auto destX = (int) ix, destY = (int) iy, destW = (int) (0.8f * s), destH = (int) (0.94f * s);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Images are drawn with the opacity of the current colour, so it is reset here after the ring
    // and again before the cap. Without the second reset the cap would take the faint alpha of the
    // contact shade.
    g.setOpacity (1.0f);

    const auto fw = (float) images.base.getWidth();
    const auto idx = knobFrameIndex (images.frameCount, sliderPos);
    // In a strip 128 wide, frame 32 is read from x 13, y 32 * 128 + 4 = 4100, at 102 by 120
    // pixels.
    g.drawImage (images.base, destX, destY, destW, destH, juce::roundToInt (0.1f * fw),
                 idx * images.base.getWidth() + juce::roundToInt (0.03f * fw), juce::roundToInt (0.8f * fw),
                 juce::roundToInt (0.94f * fw));

    g.setColour (juce::Colour (0x293a1f5a));
    g.fillEllipse (ix + 0.4f * s - 0.21f * s, iy + 0.72f * s - 0.05f * s, 0.42f * s, 0.1f * s);

    g.setOpacity (1.0f);
    const auto cw = (float) images.cap.getWidth();
    // The cap is a single picture, cropped by the same proportions as the frame so that the two
    // line up.
    g.drawImage (images.cap, destX, destY, destW, destH, juce::roundToInt (0.1f * cw), juce::roundToInt (0.03f * cw),
                 juce::roundToInt (0.8f * cw), juce::roundToInt (0.94f * cw));

    if (hovered)
    {
        g.setColour (juce::Colour (0x1fffffff));
        g.fillEllipse (ringX - 0.42f * s, ringY - 0.207f * s, 0.84f * s, 0.414f * s);
    }
}

void drawVectorKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float sliderPos, juce::Colour fill,
                     juce::Colour thumb)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto side = juce::jmin (w, h);
    const auto d = juce::jmax (0.0f, side - 4);
    const auto kx = x + (w - side) / 2 + 2, ky = y + (h - side) / 2 + 2;
    const auto cx = kx + d / 2, cy = ky + d / 2;
    constexpr auto pi = juce::MathConstants<float>::pi;
    // JUCE measures arc angles clockwise from the top: the track runs from 225 degrees at the
    // lower left to 495 at the lower right, and a position of 0.5 gives 360, straight up.
    const auto start = 5 * pi / 4;
    const auto angle = start + sliderPos * 3 * pi / 2;

    const auto r = d / 2 - 2;
    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, start, 11 * pi / 4, true);
    g.setColour (juce::Colour (0x73000000));
    g.strokePath (track, curvedRounded (4.5f));

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, start, angle, true);
    g.setColour (fill);
    g.strokePath (value, curvedRounded (4.5f));

    const auto bx = kx + 0.13f * d, by = ky + 0.13f * d, bd = juce::jmax (0.0f, d - 0.26f * d);
    juce::ColourGradient body (juce::Colours::white, bx, by, juce::Colour (0xff5d6578), bx + bd, by + bd, false);
    body.addColour (0.5, juce::Colour (0xffb9c1d3));
    g.setGradientFill (body);
    g.fillEllipse (bx, by, bd, bd);

    juce::Path highlight;
    highlight.addCentredArc (cx, cy, 0.44f * bd, 0.44f * bd, 0.0f, -2.3f, -0.6f, true);
    g.setColour (juce::Colour (0xe6ffffff));
    g.strokePath (highlight, curvedRounded (1.6f));

    g.setColour (juce::Colours::black);
    g.drawEllipse (bx, by, bd, bd, 1.4f);

    const auto qx = bx + 0.13f * bd, qy = by + 0.13f * bd, cd = juce::jmax (0.0f, bd - 0.26f * bd);
    g.setGradientFill (juce::ColourGradient (fill.brighter (0.6f), qx + 0.3f * cd, qy + 0.25f * cd, fill.darker (0.35f),
                                             qx + cd, qy + cd, true));
    g.fillEllipse (qx, qy, cd, cd);

    g.setColour (juce::Colour (0xccffffff));
    g.fillEllipse (qx + 0.38f * cd - 0.21f * cd, qy + 0.24f * cd - 0.12f * cd, 0.42f * cd, 0.24f * cd);

    // The angle counts from the top, hence sin for x and minus cos for y. At 0.36 of the cap's
    // diameter the dot's centre stays inside its rim.
    const juce::Point<float> dot (cx + 0.36f * cd * std::sin (angle), cy - 0.36f * cd * std::cos (angle));
    const juce::Rectangle<float> dotBox (dot.x - 2.75f, dot.y - 2.75f, 5.5f, 5.5f);
    g.setColour (thumb);
    g.fillEllipse (dotBox);
    g.setColour (juce::Colours::black);
    g.drawEllipse (dotBox, 1.0f);
}
} // namespace mavelo
