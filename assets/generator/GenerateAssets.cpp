// Draws the family's knob filmstrip, the product knob caps and the badge, and writes them as PNG
// files into the folder given on the command line; the installer's logo, tray and cloud go into
// its "installer" subfolder. The committed images under assets/images are this program's
// output; tests re-run it and compare, so the two never drift apart.
#include <cmath>
#include <cstdio>
#include <juce_graphics/juce_graphics.h>

#include "Fonts.h"

namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;

// The product catalogue: slug and cap colour.
struct CapColour
{
    const char* slug;
    juce::uint32 argb;
};
constexpr CapColour capColours[] = {
    { "ozzamar", 0xffff1f8f }, { "veltrin", 0xff57c22a }, { "moravin", 0xfff2b35e },
    { "quenzel", 0xffff7a00 }, { "ulmenor", 0xff1f5bff }, { "ebrisk", 0xffff3b5c },
    { "ysandor", 0xffffd400 }, { "idrovane", 0xff6a1fe0 }, { "jastrel", 0xffff9ad5 },
    { "hollisar", 0xff3ed16b }, { "nimbrel", 0xff9b5cff }, { "zoravel", 0xff9fe03a },
};

// The knob's sweep as the look and feel draws its value ring: degrees from the front of the
// ring (its lowest point), -135 up on the left to +135 up on the right.
float sweepAngleDegrees (float proportion) { return -135.0f + 270.0f * proportion; }

// A point on an ellipse seen in perspective, angle measured from the front.
juce::Point<float> ringPoint (float cx, float cy, float rx, float ry, float degrees, float share = 1.0f)
{
    const auto a = juce::degreesToRadians (degrees);
    return { cx + share * rx * std::sin (a), cy + share * ry * std::cos (a) };
}

juce::Rectangle<float> ellipseBox (float cx, float cy, float rx, float ry)
{
    return { cx - rx, cy - ry, 2 * rx, 2 * ry };
}

// The side wall of an upright cylinder: the front half of the bottom ellipse joined to the
// front half of the top ellipse.
juce::Path cylinderSide (float cx, float topY, float bottomY, float topRx, float bottomRx, float ry)
{
    juce::Path side;
    side.startNewSubPath (cx - topRx, topY);
    side.lineTo (cx - bottomRx, bottomY);
    // JUCE measures arc angles clockwise from 12 o'clock: 3pi/2 is the left end, pi the front.
    side.addCentredArc (cx, bottomY, bottomRx, ry, 0.0f, 1.5f * pi, 0.5f * pi);
    side.lineTo (cx + topRx, topY);
    side.addCentredArc (cx, topY, topRx, ry, 0.0f, 0.5f * pi, 1.5f * pi);
    side.closeSubPath();
    return side;
}

// Knurled ridges on the visible front of a cylinder wall.
void drawRidges (Graphics& g, float cx, float topY, float bottomY, float topRx, float bottomRx, float ry,
                 int count, Colour light, Colour dark, float width)
{
    for (int j = 0; j < count; ++j)
    {
        const auto theta = 2 * pi * (float) j / (float) count;
        const auto facing = std::cos (theta);
        if (facing <= 0.05f)
            continue;
        const auto s = std::sin (theta);
        const juce::Line<float> ridge (cx + topRx * s, topY + ry * facing, cx + bottomRx * s, bottomY + ry * facing);
        g.setColour ((s < 0 ? light : dark).withMultipliedAlpha (facing));
        g.drawLine (ridge, width);
    }
}

//==============================================================================
// The knob's metal skirt with the value indicator, one frame per value.
void drawBaseFrame (Graphics& g, float u, float proportion)
{
    const float cx = 64 * u, topY = 88 * u, bottomY = 98 * u, rx = 48 * u, ry = 20 * u;

    // Contact shadow on the board.
    ColourGradient shadow (Colour (0x66000000), cx, 104 * u, Colour (0x00000000), cx + 50 * u, 104 * u, true);
    g.setGradientFill (shadow);
    g.fillEllipse (ellipseBox (cx, 103 * u, 50 * u, 19 * u));

    // Side wall: brushed dark metal, lit from the upper left.
    ColourGradient wall (Colour (0xff1a1d25), cx - rx, 0, Colour (0xff14161c), cx + rx, 0, false);
    wall.addColour (0.22, Colour (0xff6b7386));
    wall.addColour (0.45, Colour (0xff3b404d));
    wall.addColour (0.8, Colour (0xff262a33));
    g.setGradientFill (wall);
    g.fillPath (cylinderSide (cx, topY, bottomY, rx, rx, ry));
    drawRidges (g, cx, topY, bottomY, rx, rx, ry, 72, Colour (0x40ffffff), Colour (0x50000000), 0.8f * u);

    // Top face of the skirt.
    ColourGradient face (Colour (0xffaab3c4), cx - 0.5f * rx, topY - ry, Colour (0xff2c303b), cx + rx, topY + ry, true);
    face.addColour (0.5, Colour (0xff5d6576));
    g.setGradientFill (face);
    g.fillEllipse (ellipseBox (cx, topY, rx, ry));
    g.setColour (Colour (0x59ffffff));
    g.drawEllipse (ellipseBox (cx, topY, rx - 1.0f * u, ry - 0.5f * u), 1.0f * u);

    // Scale ticks every tenth of the sweep.
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = sweepAngleDegrees ((float) i / 10.0f);
        g.setColour (Colour (0x8cffffff));
        g.drawLine ({ ringPoint (cx, topY, rx, ry, a, 0.84f), ringPoint (cx, topY, rx, ry, a, 0.95f) }, 1.2f * u);
    }

    // The indicator at this frame's value: a glowing line across the face and down the wall
    // where the wall faces the viewer.
    const auto a = sweepAngleDegrees (proportion);
    const auto inner = ringPoint (cx, topY, rx, ry, a, 0.5f);
    const auto outer = ringPoint (cx, topY, rx, ry, a, 0.97f);
    juce::Path pointer;
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);
    if (std::cos (juce::degreesToRadians (a)) > 0.0f)
        pointer.lineTo (ringPoint (cx, bottomY, rx, ry, a, 0.99f));
    g.setColour (Colour (0x6600d4ff));
    g.strokePath (pointer, juce::PathStrokeType (7.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0xff7df0ff));
    g.strokePath (pointer, juce::PathStrokeType (3.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white);
    g.fillEllipse (ellipseBox (outer.x, outer.y, 2.2f * u, 2.2f * u));

    // Outline of the skirt.
    g.setColour (Colour (0xb2000000));
    g.drawEllipse (ellipseBox (cx, topY, rx, ry), 1.0f * u);
    juce::Path silhouette = cylinderSide (cx, topY, bottomY, rx, rx, ry);
    g.strokePath (silhouette, juce::PathStrokeType (1.0f * u));
}

//==============================================================================
// A product's knob cap: a coloured, knurled cylinder with a dished top. It stands on the
// skirt in the look and feel and on its own in the installer, so it is a whole knob.
void drawCap (Graphics& g, float u, Colour colour)
{
    const float cx = 64 * u, topY = 58 * u, bottomY = 93 * u, topRx = 24 * u, bottomRx = 25.5f * u, ry = 10 * u;

    // Its own soft shadow, so it also stands when drawn alone.
    ColourGradient shadow (Colour (0x59000000), cx, bottomY + 3 * u, Colour (0x00000000), cx + 34 * u, bottomY + 3 * u, true);
    g.setGradientFill (shadow);
    g.fillEllipse (ellipseBox (cx, bottomY + 3 * u, 34 * u, 14 * u));

    // Dark foot ring.
    ColourGradient foot (Colour (0xff1c1f27), cx - bottomRx, 0, Colour (0xff101217), cx + bottomRx, 0, false);
    foot.addColour (0.25, Colour (0xff5a6172));
    g.setGradientFill (foot);
    g.fillPath (cylinderSide (cx, bottomY - 4 * u, bottomY, bottomRx + 1.5f * u, bottomRx + 1.5f * u, ry + 0.5f * u));

    // Coloured knurled wall.
    ColourGradient wall (colour.darker (0.9f), cx - bottomRx, 0, colour.darker (1.2f), cx + bottomRx, 0, false);
    wall.addColour (0.2, colour.brighter (0.45f));
    wall.addColour (0.42, colour);
    wall.addColour (0.75, colour.darker (0.5f));
    g.setGradientFill (wall);
    const auto wallBottom = bottomY - 4 * u;
    g.fillPath (cylinderSide (cx, topY, wallBottom, topRx, bottomRx, ry));
    drawRidges (g, cx, topY, wallBottom, topRx, bottomRx, ry, 56, Colour (0x47ffffff), Colour (0x3d000000), 1.0f * u);

    // A soft sheen down the lit side of the wall.
    ColourGradient sheen (Colour (0x00ffffff), cx - topRx, 0, Colour (0x00ffffff), cx, 0, false);
    sheen.addColour (0.45, Colour (0x59ffffff));
    g.setGradientFill (sheen);
    g.fillPath (cylinderSide (cx, topY, wallBottom, topRx, bottomRx, ry));

    // Top face: a bevelled rim around a dished centre.
    ColourGradient rim (colour.brighter (0.9f), cx - 0.5f * topRx, topY - ry, colour.darker (0.35f), cx + topRx, topY + ry, true);
    g.setGradientFill (rim);
    g.fillEllipse (ellipseBox (cx, topY, topRx, ry));

    ColourGradient dish (colour.darker (0.3f), cx - 0.4f * topRx, topY - 0.6f * ry, colour.brighter (0.55f), cx + 0.8f * topRx,
                         topY + 0.8f * ry, true);
    dish.addColour (0.6, colour);
    g.setGradientFill (dish);
    g.fillEllipse (ellipseBox (cx, topY + 0.5f * u, 0.74f * topRx, 0.74f * ry));
    g.setColour (Colour (0x40000000));
    g.drawEllipse (ellipseBox (cx, topY + 0.5f * u, 0.74f * topRx, 0.74f * ry), 0.8f * u);

    // Specular glints.
    g.setColour (Colour (0xccffffff));
    g.fillEllipse (ellipseBox (cx - 11 * u, topY - 5.5f * u, 6 * u, 2.2f * u));
    g.setColour (Colour (0x8cffffff));
    g.fillEllipse (ellipseBox (cx - 18 * u, topY + 14 * u, 2.2f * u, 9 * u));

    // Outlines.
    g.setColour (Colour (0xcc000000));
    g.drawEllipse (ellipseBox (cx, topY, topRx, ry), 1.0f * u);
    g.strokePath (cylinderSide (cx, topY, wallBottom, topRx, bottomRx, ry), juce::PathStrokeType (1.0f * u));
    g.strokePath (cylinderSide (cx, wallBottom, bottomY, bottomRx + 1.5f * u, bottomRx + 1.5f * u, ry + 0.5f * u),
                  juce::PathStrokeType (1.0f * u));
}

//==============================================================================
// The family badge: a pink candy disc in a chrome ring, with a chrome M and a star.
void drawBadge (Graphics& g, float u)
{
    const float cx = 64 * u, cy = 64 * u;

    ColourGradient ring (Colour (0xfff6fbff), cx, 8 * u, Colour (0xff6f86a6), cx, 120 * u, false);
    ring.addColour (0.5, Colour (0xffb5c6dc));
    ring.addColour (0.55, Colour (0xff8ea3bf));
    g.setGradientFill (ring);
    g.fillEllipse (ellipseBox (cx, cy, 58 * u, 58 * u));
    g.setColour (Colour (0xff000000));
    g.drawEllipse (ellipseBox (cx, cy, 58 * u, 58 * u), 2.0f * u);

    ColourGradient disc (Colour (0xffff8cc8), cx - 14 * u, cy - 20 * u, Colour (0xffb8005c), cx + 40 * u, cy + 40 * u, true);
    disc.addColour (0.5, Colour (0xffff2d95));
    g.setGradientFill (disc);
    g.fillEllipse (ellipseBox (cx, cy, 49 * u, 49 * u));
    g.setColour (Colour (0xb2000000));
    g.drawEllipse (ellipseBox (cx, cy, 49 * u, 49 * u), 1.5f * u);

    // The M, stroked as chrome lettering.
    juce::Path m;
    m.startNewSubPath (38 * u, 88 * u);
    m.lineTo (38 * u, 46 * u);
    m.lineTo (64 * u, 72 * u);
    m.lineTo (90 * u, 46 * u);
    m.lineTo (90 * u, 88 * u);
    const juce::PathStrokeType outline (18 * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType body (11 * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (Colour (0x661b1030));
    g.strokePath (m, outline, juce::AffineTransform::translation (3 * u, 3 * u));
    g.setColour (Colour (0xff1b1030));
    g.strokePath (m, outline);
    juce::Path letter;
    body.createStrokedPath (letter, m);
    ColourGradient chrome (Colour (0xffffffff), 0, 40 * u, Colour (0xff9aa3b5), 0, 94 * u, false);
    chrome.addColour (0.45, Colour (0xffe8ecf5));
    chrome.addColour (0.52, Colour (0xff6f7890));
    chrome.addColour (0.75, Colour (0xffc9d0e0));
    g.setGradientFill (chrome);
    g.fillPath (letter);

    // A yellow star over the middle stroke.
    juce::Path star;
    star.addStar ({ cx, 36 * u }, 5, 5 * u, 11 * u, 0.0f);
    g.setColour (Colour (0xffffd400));
    g.fillPath (star);
    g.setColour (Colour (0xff000000));
    g.strokePath (star, juce::PathStrokeType (1.4f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Gloss over the upper half of the disc.
    ColourGradient gloss (Colour (0x8cffffff), cx, 18 * u, Colour (0x00ffffff), cx, 64 * u, false);
    g.setGradientFill (gloss);
    g.fillEllipse (cx - 36 * u, 17 * u, 72 * u, 40 * u);
}

//==============================================================================
// The installer's logo: the family name in pink candy letters with a chrome rim and sparkles.
void drawLogo (Graphics& g)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (mavelo::roundedTypeface()).withHeight (100.0f), "MAVELO", 0.0f, 0.0f);
    juce::Path letters;
    glyphs.createPath (letters);
    letters.applyTransform (letters.getTransformToScaleToFit ({ 34.0f, 16.0f, 412.0f, 100.0f }, true));
    const auto box = letters.getBounds();

    g.setColour (Colour (0x664a1060));
    g.fillPath (letters, juce::AffineTransform::translation (5.0f, 6.0f));
    g.setColour (Colour (0xff1b1030));
    g.strokePath (letters, juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0xfff2f6ff));
    g.strokePath (letters, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    ColourGradient candy (Colour (0xffff8cc8), 0, box.getY(), Colour (0xffb8005c), 0, box.getBottom(), false);
    candy.addColour (0.48, Colour (0xffff2d95));
    candy.addColour (0.52, Colour (0xffd9006f));
    g.setGradientFill (candy);
    g.fillPath (letters);

    // Gloss over the upper half of the letters.
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (letters);
        ColourGradient gloss (Colour (0xb2ffffff), 0, box.getY(), Colour (0x00ffffff), 0, box.getCentreY(), false);
        g.setGradientFill (gloss);
        g.fillRect (box.withHeight (box.getHeight() * 0.5f));
    }

    // Sparkles around the name.
    const struct { float x, y, r; juce::uint32 colour; } sparkles[] = {
        { 18, 30, 12, 0xffffd400 }, { 462, 24, 10, 0xff35c8ff }, { 452, 116, 8, 0xffff2d95 }, { 30, 118, 7, 0xff8a4dff },
    };
    for (const auto& s : sparkles)
    {
        juce::Path star;
        star.startNewSubPath (s.x, s.y - s.r);
        star.quadraticTo (s.x, s.y, s.x + s.r, s.y);
        star.quadraticTo (s.x, s.y, s.x, s.y + s.r);
        star.quadraticTo (s.x, s.y, s.x - s.r, s.y);
        star.quadraticTo (s.x, s.y, s.x, s.y - s.r);
        star.closeSubPath();
        g.setColour (Colour (s.colour));
        g.fillPath (star);
        g.setColour (Colour (0xff1b1030));
        g.strokePath (star, juce::PathStrokeType (1.5f));
    }
}

// Horizontal centre of tray place s (0 to 11) in tray pixels: the installer lands knob centres
// at these fractions of the tray's width, at 0.36 of its height.
float trayPlaceX (int s)
{
    return 900.0f * (((float) s * 0.95f - 5.225f) * 96.774f + 600.0f) / 1200.0f;
}

// The tray the knobs land in: a candy tray with twelve round seats.
void drawTray (Graphics& g)
{
    const Rectangle<float> body (6, 12, 888, 146);

    g.setColour (Colour (0x40000000));
    g.fillRoundedRectangle (body.translated (0, 5), 58.0f);

    ColourGradient fill (Colour (0xffffffff), 0, body.getY(), Colour (0xffffb8dc), 0, body.getBottom(), false);
    fill.addColour (0.6, Colour (0xffffdcee));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (body, 58.0f);

    // The front lip.
    {
        Graphics::ScopedSaveState state (g);
        juce::Path outline;
        outline.addRoundedRectangle (body, 58.0f);
        g.reduceClipRegion (outline);
        ColourGradient lip (Colour (0xffff9fcf), 0, 118, Colour (0xffe0559c), 0, body.getBottom(), false);
        g.setGradientFill (lip);
        g.fillRect (body.withTop (118));
        g.setColour (Colour (0x99ffffff));
        g.drawLine (body.getX(), 118.5f, body.getRight(), 118.5f, 1.5f);
    }

    g.setColour (Colour (0xff1b1030));
    g.drawRoundedRectangle (body.reduced (1.5f), 56.5f, 3.0f);
    g.setColour (Colour (0xccffffff));
    g.drawRoundedRectangle (body.reduced (6.0f), 52.0f, 1.5f);

    // Twelve seats, each a lilac dimple around a landing centre.
    const float seatY = 0.36f * 165.0f + 2.0f;
    for (int s = 0; s < 12; ++s)
    {
        const auto cx = trayPlaceX (s);
        const Rectangle<float> seat (cx - 30.0f, seatY - 24.0f, 60.0f, 48.0f);
        ColourGradient dimple (Colour (0xff5d52a8), 0, seat.getY(), Colour (0xffc4bff0), 0, seat.getBottom(), false);
        dimple.addColour (0.45, Colour (0xff8d84d2));
        g.setGradientFill (dimple);
        g.fillEllipse (seat);
        g.setColour (Colour (0x80ffffff));
        g.drawEllipse (seat.translated (0, 1.5f), 1.5f);
        g.setColour (Colour (0xff3a2f7a));
        g.drawEllipse (seat, 1.5f);
    }
}

// A soft cumulus cloud: lobes filled as one shape over their own outline, so only the outer
// edge of the outline shows.
void drawCloud (Graphics& g)
{
    juce::Path cloud;
    cloud.addEllipse (22, 62, 112, 84);
    cloud.addEllipse (84, 18, 128, 118);
    cloud.addEllipse (168, 44, 104, 92);
    cloud.addRoundedRectangle (18.0f, 96.0f, 262.0f, 56.0f, 28.0f);
    cloud.setUsingNonZeroWinding (true);

    g.setColour (Colour (0x22304070));
    g.fillPath (cloud, juce::AffineTransform::translation (0, 6));
    g.setColour (Colour (0x6690a0c8));
    g.strokePath (cloud, juce::PathStrokeType (4.0f));

    ColourGradient fill (Colour (0xffffffff), 0, 18, Colour (0xffdfe8fa), 0, 152, false);
    fill.addColour (0.55, Colour (0xfff7f9ff));
    g.setGradientFill (fill);
    g.fillPath (cloud);
}

//==============================================================================
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

juce::Image render (int width, int height, const std::function<void (Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    Graphics g (image);
    paint (g);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    bool ok = true;
    auto save = [&] (const juce::String& name, const juce::Image& image)
    {
        if (! writePng (image, folder.getChildFile (name)))
        {
            std::fprintf (stderr, "cannot write %s\n", name.toRawUTF8());
            ok = false;
        }
    };

    save ("mavelo_badge_128.png", render (128, 128, [] (Graphics& g) { drawBadge (g, 1.0f); }));

    constexpr int frames = 64;
    save ("knob_base_128.png", render (128, 128 * frames, [] (Graphics& g) {
              for (int k = 0; k < frames; ++k)
              {
                  juce::Graphics::ScopedSaveState state (g);
                  g.reduceClipRegion (0, k * 128, 128, 128);
                  g.setOrigin (0, k * 128);
                  drawBaseFrame (g, 1.0f, (float) k / (float) (frames - 1));
              }
          }));

    for (const auto& cap : capColours)
        save ("knob_" + juce::String (cap.slug) + "_128.png",
              render (128, 128, [&] (Graphics& g) { drawCap (g, 1.0f, Colour (cap.argb)); }));

    save ("knob_zoravel_256.png", render (256, 256, [] (Graphics& g) { drawCap (g, 2.0f, Colour (0xff9fe03a)); }));

    const auto installer = folder.getChildFile ("installer");
    if (! installer.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", installer.getFullPathName().toRawUTF8());
        return 1;
    }
    auto saveInstaller = [&] (const juce::String& name, const juce::Image& image) { save ("installer/" + name, image); };
    saveInstaller ("logo.png", render (480, 142, drawLogo));
    saveInstaller ("tray.png", render (900, 165, drawTray));
    saveInstaller ("cloud.png", render (300, 165, drawCloud));

    return ok ? 0 : 1;
}
