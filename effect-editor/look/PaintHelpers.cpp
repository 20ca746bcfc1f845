/*
 * Paints the candy shapes by layering translucent fills, gradients and outlines from back to
 * front, with geometry worked out from the radius or rectangle the caller passes in. The helpers
 * share small wrappers for gradients and rounded fills, and the fader reuses the pill for its cap.
 * They set colours and gradients on the caller's Graphics without restoring them, so a caller has
 * to choose its own colour again afterwards. The LED drawing and the LED count repeat the same
 * arithmetic and have to change together.
 */
#include "PaintHelpers.h"

#include "Fonts.h"
#include "MaveloAssets.h"

namespace mavelo
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Rectangle;

// Sizes and inner corner sizes that would turn negative on tiny shapes are clamped to 0: JUCE
// would otherwise trace a corner outside the rectangle.
float max0 (float v) { return juce::jmax (0.0f, v); }

// The juce::uint8 parameter selects the 0 to 255 overload of withAlpha rather than the float one
// that takes 0 to 1, so 0x80 means about half opacity.
Colour white (juce::uint8 alpha) { return Colour (0xffffffffu).withAlpha (alpha); }
Colour black (juce::uint8 alpha) { return Colour (0xff000000u).withAlpha (alpha); }

// Curved joints keep a thick stroke from shooting out in long spikes at the sharp corners of stars
// and letters.
const juce::PathStrokeType curvedRounded (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Both ends share x = 0, so the colour depends on y alone; above y0 and below y1 the end colours
// simply continue.
ColourGradient vertical (Colour top, float y0, Colour bottom, float y1)
{
    return ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
}

void fillRR (Graphics& g, float x, float y, float w, float h, float corner)
{
    g.fillRoundedRectangle (x, y, w, h, corner);
}

// The colour with its saturation cut to the given share, as the unlit and unselected faces show.
Colour faded (Colour c, float saturationShare, float brighten)
{
    // Scaling the saturation instead of setting it keeps greys grey: 0.8 at a share of 0.35
    // becomes 0.28, while 0 stays 0.
    return c.withSaturation (saturationShare * c.getSaturation()).brighter (brighten);
}

// All glyph outlines of one fitted line of text, as the chrome lettering strokes them.
juce::Path fittedTextPath (const juce::String& text, const juce::Font& font, Rectangle<float> area,
                           juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // The 1 allows a single line and 0.0f asks JUCE for its default limit on horizontal squeezing;
    // text that still doesn't fit is shortened with an ellipsis.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, 1, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

const std::array<juce::Colour, 7>& sprinkleColours()
{
    static const std::array<juce::Colour, 7> colours { Colour (0xffff2d55), Colour (0xffffd400),
                                                       Colour (0xff00d4ff), Colour (0xff3ee07a),
                                                       Colour (0xff8a4dff), Colour (0xffff7a1a),
                                                       Colour (0xffffffff) };
    return colours;
}

juce::Font makeRoundedFont (float height)
{
    // Runs before the font is requested by name, so callers don't have to prepare anything
    // themselves.
    installFamilyFonts();
    return juce::Font (roundedFontName, height, juce::Font::plain);
}

juce::Font makeLabelFont (float height)
{
    installFamilyFonts();
    return juce::Font (labelFontName, height, juce::Font::bold);
}

void drawGooglyEye (Graphics& g, Colour iris, juce::Point<float> centre, float r)
{
    const auto cx = centre.x, cy = centre.y;
    const Rectangle<float> white_ (cx - r, cy - 0.75f * r, 2.0f * r, 1.5f * r);
    g.setColour (juce::Colours::white);
    g.fillEllipse (white_);

    const auto irisD = 1.15f * r;
    // The iris sits 0.05 r below the centre and spans from 0.525 r above it to 0.625 r below,
    // which keeps it inside the white's half height of 0.75 r.
    const Rectangle<float> irisBox (cx - irisD / 2, cy + 0.05f * r - irisD / 2, irisD, irisD);
    g.setGradientFill (vertical (iris.brighter (0.5f), irisBox.getY(), iris.darker (0.4f), irisBox.getBottom()));
    g.fillEllipse (irisBox);

    g.setColour (juce::Colours::black);
    // Taking 0.25 r off both sides of the 1.15 r iris leaves a pupil 0.65 r across.
    g.fillEllipse (irisBox.reduced (0.25f * r));

    g.setColour (juce::Colours::white);
    const auto d1 = 0.36f * r, d2 = 0.16f * r;
    g.fillEllipse (cx - 0.2f * r - d1 / 2, cy - 0.18f * r - d1 / 2, d1, d1);
    g.fillEllipse (cx + 0.22f * r - d2 / 2, cy + 0.22f * r - d2 / 2, d2, d2);

    g.setColour (juce::Colours::black);
    // Drawn last so that the line covers the rim of the white. The 1.5 minimum applies up to r =
    // 18.75 and keeps small eyes clearly outlined.
    g.drawEllipse (white_, juce::jmax (0.08f * r, 1.5f));
}

void drawStar (Graphics& g, Colour fill, juce::Point<float> centre, float r, float angle)
{
    juce::Path star;
    // The inner radius of 0.45 r sets how deep the notches are. The angle is in radians, clockwise
    // from the top, so 0 points one tip straight up.
    star.addStar (centre, 5, 0.45f * r, r, angle);
    g.setColour (fill);
    g.fillPath (star);
    g.setColour (juce::Colours::black);
    // The stroke is centred on the outline, so half its width falls outside r.
    g.strokePath (star, curvedRounded (juce::jmax (0.08f * r, 1.2f)));
}

void drawBead (Graphics& g, Colour tint, juce::Point<float> centre, float r)
{
    const auto cx = centre.x, cy = centre.y;
    // A radial gradient centred up and to the left, which makes the light seem to come from there.
    // Its radius is about 2.05 r, while the farthest edge of the bead is about 1.64 r away, so the
    // bead ends at roughly 0.8 of the gradient and doesn't reach the darkest stop.
    ColourGradient grad (juce::Colours::white, cx - 0.4f * r, cy - 0.5f * r, tint.interpolatedWith (Colour (0xff4a5266), 0.6f),
                         cx + r, cy + r, true);
    grad.addColour (0.35, Colour (0xffdfe8f5));
    grad.addColour (0.6, tint.interpolatedWith (Colour (0xff9aa6bd), 0.5f));
    g.setGradientFill (grad);
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);

    g.setColour (white (0xe6));
    // Written as centre minus half size: a 0.7 r by 0.4 r highlight centred 0.25 r left of and
    // 0.45 r above the middle.
    g.fillEllipse (cx - 0.25f * r - 0.35f * r, cy - 0.45f * r - 0.2f * r, 0.7f * r, 0.4f * r);

    g.setColour (juce::Colours::black);
    g.drawEllipse (cx - r, cy - r, 2 * r, 2 * r, juce::jmax (0.06f * r, 1.2f));
}

void drawSoapBubble (Graphics& g, juce::Point<float> centre, float r)
{
    const auto cx = centre.x, cy = centre.y;
    // Opacity grows from about 5% in the middle to 45% at the rim, so whatever was painted before
    // shows through the bubble.
    g.setGradientFill (ColourGradient (white (0x0d), cx, cy, white (0x73), cx + r, cy, true));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (white (0xb2));
    g.drawEllipse (cx - r, cy - r, 2 * r, 2 * r, juce::jmax (0.06f * r, 1.0f));
    g.setColour (white (0xd9));
    g.fillEllipse (cx - 0.38f * r - 0.25f * r, cy - 0.45f * r - 0.16f * r, 0.5f * r, 0.32f * r);
}

void drawSparkle (Graphics& g, Colour fill, juce::Point<float> centre, float r)
{
    const auto cx = centre.x, cy = centre.y;
    juce::Path p;
    p.startNewSubPath (cx, cy - r);
    // The four curves share the centre as their control point, which pulls the sides inwards and
    // leaves four thin tips at distance r.
    p.quadraticTo (cx, cy, cx + r, cy);
    p.quadraticTo (cx, cy, cx, cy + r);
    p.quadraticTo (cx, cy, cx - r, cy);
    p.quadraticTo (cx, cy, cx, cy - r);
    p.closeSubPath();
    g.setColour (fill);
    g.fillPath (p);
}

void drawCandyText (Graphics& g, const juce::String& text, Colour shadow, juce::Justification justification,
                    Rectangle<float> area, float fontHeight)
{
    const auto path = fittedTextPath (text, makeRoundedFont (fontHeight), area, justification);
    // Empty or blank text has no outlines, and without them there are no bounds to stretch the
    // chrome gradient over.
    if (path.isEmpty())
        return;

    g.setColour (shadow);
    g.fillPath (path, juce::AffineTransform::translation (4.0f, 4.0f));

    g.setColour (juce::Colours::black);
    // The later fill covers the inner half of this 5 pixel stroke, leaving a border of about 2.5
    // pixels around the letters.
    g.strokePath (path, curvedRounded (5.0f));

    const auto bounds = path.getBounds();
    // The gradient spans the glyphs' own bounds, not the area, so the light to dark jump between
    // 0.45 and 0.52 crosses the letters near their middle however tall the area is.
    ColourGradient chrome = vertical (Colour (0xffffffff), bounds.getY(), Colour (0xff9aa3b5), bounds.getBottom());
    chrome.addColour (0.45, Colour (0xffe8ecf5));
    chrome.addColour (0.52, Colour (0xff6f7890));
    chrome.addColour (0.75, Colour (0xffc9d0e0));
    g.setGradientFill (chrome);
    g.fillPath (path);

    g.setColour (white (0xe6));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

// Half the height as corner size gives semicircular ends. Lit, the pill keeps its full colour and
// gets a halo; unlit, it has a faded body and no halo.
void drawPill (Graphics& g, Colour colour, bool lit, Rectangle<float> r)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto k = h / 2;
    Colour body = colour;
    if (lit)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x73));
        // The halo reaches 3 pixels outside r on each side, so the caller has to leave that room
        // or it is clipped. Adding the same 3 to the corner keeps both curves concentric.
        fillRR (g, x - 3, y - 3, max0 (w + 6), max0 (h + 6), 3 + k);
    }
    else
    {
        body = faded (colour, 0.35f, 0.5f);
    }

    g.setGradientFill (vertical (body.brighter (0.35f), y, body.darker (0.25f), y + h));
    fillRR (g, x, y, w, h, k);

    g.setGradientFill (vertical (white (0xbe), y, white (0x0d), y + k));
    // The gloss covers just under half the height and stays clear of the round ends: at h = 18, k
    // is 9, so it starts 3.15 in from either side and is 8.64 tall.
    fillRR (g, x + 0.35f * k, y + 2, max0 (w - 0.7f * k), max0 (0.48f * h), 0.8f * k);

    g.setColour (black (0xcc));
    g.drawRoundedRectangle (x, y, w, h, k, 1.6f);
}

void drawPill (Graphics& g, Colour colour, Rectangle<float> r)
{
    drawPill (g, colour, true, r);
}

// Builds the raised face from glow, shadow, darker edge, face, outline, rim and gloss. Pressed, it
// shrinks and lowers the face, darkens it and leaves out the glow, shadow, edge and gloss, so the
// glow flag has no effect while down is set.
void drawGlossyPill (Graphics& g, Colour colour, bool on, bool glow, bool down, Colour glowColour,
                     Rectangle<float> body)
{
    const auto x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    const Colour c = on ? colour : faded (colour, 0.45f, 0.55f);

    float fx = x, fy = y, fw = w, fh = h;
    Colour top = c.brighter (0.3f), bottom = c.darker (0.08f);
    if (down)
    {
        fx = x + 0.02f * w;
        // The face shrinks about its middle and then moves 2 pixels down. For h = 40 it starts 3.2
        // lower and is 37.6 tall.
        fy = y + 0.03f * h + 2;
        fw = max0 (w - 0.04f * w);
        fh = max0 (h - 0.06f * h);
        top = c.brighter (0.05f);
        bottom = c.darker (0.25f);
    }
    // Taken from the face height after any shrinking, so the ends stay semicircular when pressed.
    const auto k = fh / 2;

    if (! down)
    {
        if (glow)
        {
            // Three nested fills reach 7.5, 5 and 2.5 pixels outwards with rising opacity. They
            // overlap, so the glow gets stronger towards the button.
            g.setColour (glowColour.withAlpha ((juce::uint8) 0x1a));
            fillRR (g, x - 7.5f, y - 7.5f, max0 (w + 15), max0 (h + 15), 7.5f + k);
            g.setColour (glowColour.withAlpha ((juce::uint8) 0x33));
            fillRR (g, x - 5, y - 5, max0 (w + 10), max0 (h + 10), 5 + k);
            g.setColour (glowColour.withAlpha ((juce::uint8) 0x4c));
            fillRR (g, x - 2.5f, y - 2.5f, max0 (w + 5), max0 (h + 5), 2.5f + k);
        }
        g.setColour (black (0x2e));
        fillRR (g, x - 1, y + 3, max0 (w + 2), max0 (h + 2), 1 + k);
        g.setColour (c.darker (0.55f));
        // Most of this darker copy is hidden by the face; the 2.5 pixels that show below it read
        // as the button's thickness.
        fillRR (g, x, y + 2.5f, w, h, k);
    }

    g.setGradientFill (vertical (top, fy, bottom, fy + fh));
    fillRR (g, fx, fy, fw, fh, k);

    if (down)
    {
        // This shade fades to nothing at 45% of the height, so filling the full face darkens just
        // its upper part, as if the surround cast a shadow into it.
        g.setGradientFill (vertical (black (0x47), fy, black (0x00), fy + 0.45f * fh));
        fillRR (g, fx, fy, fw, fh, k);
    }

    g.setColour (c.darker (0.45f));
    g.drawRoundedRectangle (fx, fy, fw, fh, k, 1.6f);

    g.setColour (white (down ? 0x40 : 0x99));
    // The corner shrinks by the same 2 pixels as the inset, so the rim runs parallel to the
    // outline.
    g.drawRoundedRectangle (fx + 2, fy + 2, max0 (fw - 4), max0 (fh - 4), max0 (k - 2), 1.0f);

    if (! down)
    {
        g.setGradientFill (vertical (white (0xd8), fy, white (0x00), fy + k));
        fillRR (g, fx + 0.35f * k, fy + 2.5f, max0 (fw - 0.7f * k), max0 (0.45f * fh), 0.8f * k);
    }
}

void drawChromePlate (Graphics& g, Rectangle<float> r, float corner)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour (black (0x40));
    // The shadow is the plate's own shape moved down, so it paints 5 pixels below r.
    fillRR (g, x, y + 5, w, h, corner);

    ColourGradient plate = vertical (Colour (0xfff2faff), y, Colour (0xff7f95b3), y + h);
    // The close stops at 0.48 and 0.52 make a sharp step in the middle that reads as a reflected
    // horizon.
    plate.addColour (0.48, Colour (0xffc3d6ec));
    plate.addColour (0.52, Colour (0xff9fb6d2));
    plate.addColour (0.8, Colour (0xffd5e4f5));
    g.setGradientFill (plate);
    fillRR (g, x, y, w, h, corner);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x, y, w, h, corner, 2.0f);

    g.setColour (white (0xcc));
    g.drawRoundedRectangle (x + 2.5f, y + 2.5f, max0 (w - 5), max0 (h - 5), max0 (corner - 2), 1.0f);
}

void drawScreenBackground (Graphics& g, Colour base, Rectangle<float> r)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setGradientFill (vertical (base.brighter (0.25f), y, base.darker (0.4f), y + h));
    fillRR (g, x, y, w, h, 8);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x, y, w, h, 8, 2.0f);

    juce::Path sheen;
    // A faint sheen over the top 22% of the height, inset by 3 to stay inside the black frame.
    sheen.addRoundedRectangle (x + 3, y + 3, max0 (w - 6), max0 (0.22f * h), 6, 6, true, true, true, true);
    g.setColour (white (0x0d));
    g.fillPath (sheen);
}

void drawGlassPanel (Graphics& g, Colour tint, Rectangle<float> r, float corner)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // Both ends are translucent, about 42% white above and 18% tint below, so anything meant to
    // show through must be painted before the panel.
    g.setGradientFill (vertical (white (0x6b), y, tint.withAlpha ((juce::uint8) 0x2e), y + h));
    fillRR (g, x, y, w, h, corner);

    g.setGradientFill (vertical (white (0x8c), y, white (0x00), y + 0.3f * h));
    fillRR (g, x + 4, y + 3, max0 (w - 8), max0 (0.3f * h), 0.8f * corner);

    g.setColour (white (0xcc));
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, max0 (w - 3), max0 (h - 3), max0 (corner - 1), 1.0f);

    g.setColour (black (0x99));
    g.drawRoundedRectangle (x, y, w, h, corner, 1.5f);
}

// The track is inset 7 pixels at top and bottom, and the 18 pixel cap is centred on the value.
// With y = 0 and h = 114 the track runs from 7 to 107; proportion 0.25 puts the value at 82 and
// the cap from 73 to 91. The proportion isn't clamped here, so callers pass 0 to 1.
void drawFader (Graphics& g, Colour fill, Rectangle<float> bounds, float proportion)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto trackX = x + (w - 8) / 2, trackY = y + 7, trackH = h - 14;
    g.setColour (black (0x99));
    fillRR (g, trackX, trackY, 8, trackH, 4);

    const auto thumbY = trackY + trackH - proportion * trackH;
    g.setColour (fill.withAlpha ((juce::uint8) 0xcc));
    fillRR (g, trackX, thumbY, 8, max0 (trackY + trackH - thumbY), 4);

    g.setColour (Colour (0xcc00d4ff));
    for (int i = 0; i <= 4; ++i)
        g.drawHorizontalLine ((int) (trackY + (float) i * trackH * 0.25f), trackX + 11, trackX + 16);

    const auto capW = juce::jmin (w - 6, 36.0f);
    const auto capX = x + w / 2 - capW / 2, capY = thumbY - 9;
    g.setGradientFill (vertical (Colour (0xfff2faff), capY, Colour (0xff7f95b3), capY + 18));
    fillRR (g, capX, capY + 3, capW, 18, 7);

    // The cap is drawn lit in the fixed red; the fill colour affects just the track below the
    // value.
    drawPill (g, Colour (warningRed), true, { capX, capY, capW, 18 });

    const auto gripLeft = capX + 7, gripRight = capX + capW - 7;
    // The grip line needs a cap wider than 14 pixels; on a narrower one its ends would cross.
    if (gripRight > gripLeft)
    {
        g.setColour (white (0xe6));
        g.drawHorizontalLine ((int) (capY + 9), gripLeft, gripRight);
    }
}

void drawLedMeter (Graphics& g, Colour base, Rectangle<float> r, float levelDb)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour (black (0x8c));
    fillRR (g, x, y, w, h, w / 2);

    // A NaN level reads as silence rather than lighting the whole column.
    const auto f = std::isnan (levelDb) ? 0.0f : juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 63.0f);
    const auto innerW = max0 (w - 4), innerH = max0 (h - 10);
    // LEDs are at most 9 across and shrink with a narrow column. With 2 pixels between them, h =
    // 120 and a 9 pixel LED give 110 / 11 = 10 LEDs; short columns still get 4.
    const auto d = juce::jmin (9.0f, innerW);
    const auto n = juce::jmax (4, (int) (innerH / (d + 2)));

    for (int i = 0; i < n; ++i)
    {
        // Even and odd LEDs lean 0.8 pixels left and right, which gives the column a slight
        // zigzag.
        const auto cx = x + 2 + innerW / 2 + ((i % 2 == 0) ? -0.8f : 0.8f);
        // Index 0 is the bottom LED. Dividing the inner height by n spreads the LEDs evenly,
        // whatever the rounding of n left over.
        const auto cy = y + 5 + innerH - ((float) i + 0.5f) * innerH / (float) n;
        const auto t = (float) i / (float) n;
        // The colour follows the LED's place in the column, not the level. With 10 LEDs the top
        // two are yellow; red needs at least 13, since 12 / 13 is the first top position above
        // 0.92.
        const Colour colour = t > 0.92f ? Colour (0xffff2d55) : t > 0.75f ? Colour (0xffffd400) : base;
        const Rectangle<float> led (cx - d / 2, cy - d / 2, d, d);

        // Strictly greater, so silence lights nothing. At -30 dB f is 30 / 63, about 0.476, which
        // lights 5 of 10 LEDs.
        if (f > t)
        {
            g.setGradientFill (ColourGradient (colour.brighter (0.7f), cx - 0.2f * d, cy - 0.3f * d,
                                               colour.darker (0.2f), cx + 0.5f * d, cy + 0.5f * d, true));
            g.fillEllipse (led);
            g.setColour (white (0xd9));
            g.fillEllipse (cx - 0.15f * d - 0.175f * d, cy - 0.22f * d - 0.125f * d, 0.35f * d, 0.25f * d);
        }
        else
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x24));
            g.fillEllipse (led);
        }
    }
}

// Repeats the level, size and count steps of drawLedMeter without drawing. A change to the range,
// margins or LED size there has to be made here too, or a meter could skip a repaint it needs.
int litLedCount (Rectangle<float> r, float levelDb)
{
    const auto w = r.getWidth(), h = r.getHeight();
    const auto f = std::isnan (levelDb) ? 0.0f : juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 63.0f);
    const auto innerW = max0 (w - 4), innerH = max0 (h - 10);
    const auto d = juce::jmin (9.0f, innerW);
    const auto n = juce::jmax (4, (int) (innerH / (d + 2)));
    int lit = 0;
    for (int i = 0; i < n; ++i)
        lit += f > (float) i / (float) n ? 1 : 0;
    return lit;
}

juce::Image loadSharedImage (const juce::String& fileName)
{
    for (int i = 0; i < MaveloAssets::namedResourceListSize; ++i)
    {
        const auto* resource = MaveloAssets::namedResourceList[i];
        const auto* original = MaveloAssets::getNamedResourceOriginalFilename (resource);
        // The match is case sensitive and compares the original file name, not the generated
        // resource name; entries without one are passed over.
        if (original == nullptr || fileName != juce::String (juce::CharPointer_UTF8 (original)))
            continue;

        int size = 0;
        // The image cache recognises the data by its address, so repeated requests can share one
        // decoded image. Treat the result as read-only, because drawing into it would change it
        // for other holders.
        if (const auto* data = MaveloAssets::getNamedResource (resource, size); data != nullptr && size > 0)
            return juce::ImageCache::getFromMemory (data, size);
    }
    return {};
}
} // namespace mavelo
