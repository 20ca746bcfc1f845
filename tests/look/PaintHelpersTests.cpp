#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "look/PaintHelpers.h"

using namespace mavelo;

namespace
{
// Where drawLedMeter puts LED i of a bar, and whether it shows lit there.
struct LedProbe
{
    juce::Rectangle<float> bar;
    int count() const
    {
        const auto innerW = juce::jmax (0.0f, bar.getWidth() - 4), innerH = juce::jmax (0.0f, bar.getHeight() - 10);
        return juce::jmax (4, (int) (innerH / (juce::jmin (9.0f, innerW) + 2)));
    }
    juce::Point<int> centre (int i) const
    {
        const auto innerW = bar.getWidth() - 4, innerH = bar.getHeight() - 10;
        return { juce::roundToInt (bar.getX() + 2 + innerW / 2),
                 juce::roundToInt (bar.getY() + 5 + innerH - ((float) i + 0.5f) * innerH / (float) count()) + 1 };
    }
};

int litLeds (const juce::Image& image, const LedProbe& probe)
{
    int lit = 0;
    for (int i = 0; i < probe.count(); ++i)
    {
        const auto p = probe.centre (i);
        const auto c = image.getPixelAt (p.x, p.y);
        lit += juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) > 120 ? 1 : 0;
    }
    return lit;
}
} // namespace

TEST (LedMeter, LitCountAcrossTheLevelRangeOnTheBoardBar)
{
    // The board's meter bar: 15 wide and 182 high holds 15 LEDs of 9 units.
    const LedProbe probe { { 10.0f, 10.0f, 15.0f, 182.0f } };
    ASSERT_EQ (probe.count(), 15);

    struct Case
    {
        float levelDb;
        int lit;
    };
    const Case cases[] = {
        { -120.0f, 0 }, { -60.0f, 0 }, { -59.0f, 1 }, { -48.0f, 3 }, { -30.0f, 8 }, { -20.0f, 10 },
        { -10.0f, 12 }, { -6.0f, 13 },  { -1.0f, 15 }, { 0.0f, 15 },  { 3.0f, 15 },   { 24.0f, 15 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
    {
        const auto image = looktest::render (40, 210, [&] (juce::Graphics& g) {
            drawLedMeter (g, juce::Colour (0xff00d4ff), probe.bar, c.levelDb);
        }, juce::Colours::black);
        EXPECT_EQ (litLeds (image, probe), c.lit) << "at " << c.levelDb << " dB";
        if (c.levelDb == -20.0f)
            looktest::keep (image, "led_meter_minus20.png");
    }
}

TEST (LedMeter, TopLedsTurnYellowThenRed)
{
    const LedProbe probe { { 10.0f, 10.0f, 15.0f, 182.0f } };
    const auto image = looktest::render (40, 210, [&] (juce::Graphics& g) {
        drawLedMeter (g, juce::Colour (0xff00d4ff), probe.bar, 3.0f);
    }, juce::Colours::black);
    const auto bottom = image.getPixelAt (probe.centre (0).x, probe.centre (0).y);
    const auto yellow = image.getPixelAt (probe.centre (12).x, probe.centre (12).y); // t = 0.8
    const auto red = image.getPixelAt (probe.centre (14).x, probe.centre (14).y);    // t = 0.93
    EXPECT_GT (bottom.getBlue(), 200);
    EXPECT_GT (yellow.getRed(), 200);
    EXPECT_GT (yellow.getGreen(), 180);
    EXPECT_LT (yellow.getBlue(), 120);
    EXPECT_GT (red.getRed(), 200);
    EXPECT_LT (red.getGreen(), 140);
}

namespace
{
bool isCapRed (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 150; }
bool isNearWhite (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
} // namespace

TEST (Fader, CapSitsOnTheTrackEndsAndFillFollows)
{
    // Bounds (20, 30, 40, 200): track from y 37 to 223, cap centred on the value's point.
    const juce::Rectangle<float> bounds (20.0f, 30.0f, 40.0f, 200.0f);
    const juce::Colour fill (0xff3ee07a);
    auto fader = [&] (float proportion) {
        return looktest::render (80, 260, [&] (juce::Graphics& g) { drawFader (g, fill, bounds, proportion); },
                                 juce::Colours::black);
    };
    const auto atMin = fader (0.0f), atMax = fader (1.0f);
    looktest::keep (atMax, "fader_max.png");

    const int cx = 40, trackTop = 37, trackBottom = 223;
    // The cap's pill (18 high, centred on the end) shows red there and nowhere near the other end.
    EXPECT_TRUE (isCapRed (atMin.getPixelAt (cx - 10, trackBottom + 4)));
    EXPECT_FALSE (isCapRed (atMin.getPixelAt (cx - 10, trackTop + 4)));
    EXPECT_TRUE (isCapRed (atMax.getPixelAt (cx - 10, trackTop + 4)));
    EXPECT_FALSE (isCapRed (atMax.getPixelAt (cx - 10, trackBottom + 4)));
    // The pill's solid red body ends just above its outline, 9 below the end it is centred on
    // (its paler halo and the chrome base show further down).
    auto lowestBodyRow = [] (const juce::Image& image, int column) {
        for (int y = image.getHeight() - 1; y >= 0; --y)
            if (const auto c = image.getPixelAt (column, y); c.getRed() > 190 && c.getGreen() < 90 && c.getBlue() < 110)
                return y;
        return -1;
    };
    EXPECT_NEAR (lowestBodyRow (atMin, cx), trackBottom + 7, 1);
    EXPECT_NEAR (lowestBodyRow (atMax, cx), trackTop + 7, 1);

    // Fill: empty at the minimum, the whole track at the maximum (probed mid-track).
    const auto midEmpty = atMin.getPixelAt (cx, 130), midFull = atMax.getPixelAt (cx, 130);
    EXPECT_LT (midEmpty.getGreen(), 40);
    EXPECT_GT (midFull.getGreen(), 150);
}

TEST (Fader, GripLineOnlyOnCapsWiderThanFourteen)
{
    // Cap top at trackBottom - 9, grip line at its integer part + 9 = the track's bottom end.
    auto gripPixel = [] (float width) {
        const juce::Rectangle<float> bounds (10.0f, 10.0f, width, 120.0f);
        const auto image = looktest::render (80, 160, [&] (juce::Graphics& g) {
            drawFader (g, juce::Colour (0xff3ee07a), bounds, 0.0f);
        }, juce::Colours::black);
        const int gripY = (int) (10.0f + 7.0f + 106.0f - 9.0f) + 9;
        return image.getPixelAt ((int) (10.0f + width / 2), gripY);
    };
    EXPECT_TRUE (isNearWhite (gripPixel (40.0f)));   // cap 34 wide
    EXPECT_TRUE (isNearWhite (gripPixel (21.0f)));   // cap 15 wide: a 1-unit grip
    EXPECT_FALSE (isNearWhite (gripPixel (20.0f)));  // cap 14 wide: none
    EXPECT_TRUE (isCapRed (gripPixel (20.0f)));
}

TEST (GlossyPill, UnselectedFacesFadeTheColourBeforeTheGradients)
{
    // Red with 45 % of its saturation is 0xffff8c8c, brightened by 0.55 it is 0xffffb4b4.
    const juce::Rectangle<float> body (12.0f, 12.0f, 120.0f, 30.0f);
    for (const bool down : { false, true })
    {
        auto pill = [&] (juce::Colour colour, bool on) {
            return looktest::render (150, 60, [&] (juce::Graphics& g) {
                drawGlossyPill (g, colour, on, false, down, juce::Colours::white, body);
            });
        };
        EXPECT_TRUE (looktest::samePixels (pill (juce::Colour (0xffff0000), false), pill (juce::Colour (0xffffb4b4), true)))
            << "down " << down;
        EXPECT_FALSE (looktest::samePixels (pill (juce::Colour (0xffff0000), false), pill (juce::Colour (0xffff0000), true)));
    }
}

TEST (GlossyPill, PressedFaceDropsAndLosesGlowShadowLipAndGloss)
{
    const juce::Rectangle<float> body (12.0f, 12.0f, 120.0f, 30.0f);
    const juce::Colour blue (0xff4d7bff);
    auto pill = [&] (bool glow, bool down) {
        return looktest::render (150, 60, [&] (juce::Graphics& g) {
            drawGlossyPill (g, blue, true, glow, down, blue.brighter (0.4f), body);
        });
    };
    // Glow counts only when not pressed.
    EXPECT_TRUE (looktest::samePixels (pill (true, true), pill (false, true)));
    EXPECT_FALSE (looktest::samePixels (pill (true, false), pill (false, false)));

    // Up: the glow reaches 7.5 outside the body; pressed: nothing outside the body.
    const auto upGlow = pill (true, false), pressed = pill (true, true);
    EXPECT_GT (upGlow.getPixelAt (72, 6).getAlpha(), 0);
    EXPECT_EQ (pressed.getPixelAt (72, 6).getAlpha(), 0);
    // Shadow and lip show below the body when up, not when pressed (face ends at 12 + 0.03*30 + 2 + 28.2).
    EXPECT_GT (upGlow.getPixelAt (72, 44).getAlpha(), 0);
    EXPECT_EQ (pressed.getPixelAt (72, 44).getAlpha(), 0);
    // The pressed face starts 2 + 3 % lower: its top row is empty where the up face is drawn.
    EXPECT_GT (pill (false, false).getPixelAt (72, 13).getAlpha(), 200);
    EXPECT_EQ (pressed.getPixelAt (72, 13).getAlpha(), 0);
    looktest::keep (upGlow, "glossy_pill_glow.png");
}

TEST (Pill, UnlitGreyKeepsItsHueAndLitAddsAHalo)
{
    const juce::Rectangle<float> r (10.0f, 10.0f, 60.0f, 16.0f);
    const auto grey = juce::Colour (0xff808080);
    const auto unlit = looktest::render (80, 36, [&] (juce::Graphics& g) { drawPill (g, grey, false, r); });
    const auto lit = looktest::render (80, 36, [&] (juce::Graphics& g) { drawPill (g, grey, r); });
    const auto centre = unlit.getPixelAt (40, 20);
    EXPECT_EQ (centre.getRed(), centre.getGreen());
    EXPECT_EQ (centre.getGreen(), centre.getBlue());
    EXPECT_GT (centre.getRed(), 0x80); // brightened, not the grey itself
    EXPECT_EQ (unlit.getPixelAt (40, 8).getAlpha(), 0);
    EXPECT_GT (lit.getPixelAt (40, 8).getAlpha(), 0);
    // The two-argument form is the lit one.
    EXPECT_TRUE (looktest::samePixels (lit, looktest::render (80, 36, [&] (juce::Graphics& g) { drawPill (g, grey, true, r); })));
}

TEST (CandyText, EmptyTextDrawsNothingAndTextDrawsChrome)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 60.0f);
    const auto empty = looktest::render (200, 60, [&] (juce::Graphics& g) {
        drawCandyText (g, {}, juce::Colours::red, juce::Justification::centred, area, 40.0f);
    });
    EXPECT_TRUE (looktest::samePixels (empty, looktest::render (200, 60, [] (juce::Graphics&) {})));

    const auto title = looktest::render (200, 60, [&] (juce::Graphics& g) {
        drawCandyText (g, "MAVELO", juce::Colour (0xffff2d95), juce::Justification::centred, area, 40.0f);
    }, juce::Colour (0xff35c8ff));
    looktest::keep (title, "candy_text.png");
    EXPECT_GT (looktest::countDifferences (title, looktest::render (200, 60, [] (juce::Graphics&) {}, juce::Colour (0xff35c8ff)),
                                           title.getBounds()),
               1000);
}

TEST (Icons, DrawInsideTheirBoxes)
{
    // Each icon stays within its radius (plus its outline) around the centre.
    const juce::Point<float> c (50.0f, 50.0f);
    const std::function<void (juce::Graphics&)> icons[] = {
        [&] (juce::Graphics& g) { drawGooglyEye (g, juce::Colour (0xffffd400), c, 20.0f); },
        [&] (juce::Graphics& g) { drawStar (g, juce::Colour (0xffffd400), c, 20.0f, 0.3f); },
        [&] (juce::Graphics& g) { drawBead (g, juce::Colour (0xffff2d95), c, 20.0f); },
        [&] (juce::Graphics& g) { drawSoapBubble (g, c, 20.0f); },
        [&] (juce::Graphics& g) { drawSparkle (g, juce::Colour (0xffffffff), c, 20.0f); },
    };
    for (const auto& icon : icons)
    {
        const auto image = looktest::render (100, 100, icon);
        EXPECT_GT (image.getPixelAt (50, 50).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (50, 20).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (80, 50).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (22, 78).getAlpha(), 0);
    }
}
