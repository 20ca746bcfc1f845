#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "look/KnobDrawing.h"
#include "look/MaveloLookAndFeel.h"

using namespace mavelo;

namespace
{
juce::Image paintKnob (const juce::var& slug, double value, int w = 205, int h = 241, bool setAngles = false)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff2d95));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffd400));
    slider.setRange (0.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    if (setAngles)
        slider.setRotaryParameters (0.3f, 2.0f, true);
    if (! slug.isVoid())
        slider.getProperties().set ("knob", slug);
    slider.setSize (w, h);
    slider.setLookAndFeel (&MaveloLookAndFeel::getShared());
    auto image = looktest::snapshot (slider);
    slider.setLookAndFeel (nullptr);
    return image;
}

bool isIndicator (juce::Colour c) { return c.getRed() < 190 && c.getGreen() > 190 && c.getBlue() > 220; }

// Whether the filmstrip's indicator shows near a point given in the 128-pixel frame's own
// coordinates, for a knob drawn 205 by 241 (the frame's crop of 102 by 120 scaled to 205 by 240).
bool indicatorNear (const juce::Image& image, float fx, float fy)
{
    const auto px = juce::roundToInt ((fx - 13.0f) * 205.0f / 102.0f), py = juce::roundToInt ((fy - 4.0f) * 2.0f);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (isIndicator (image.getPixelAt (px + dx, py + dy)))
                return true;
    return false;
}
} // namespace

TEST (KnobImages, FrameIndexFollowsTheValue)
{
    struct Case
    {
        int frames;
        float pos;
        int frame;
    };
    const Case cases[] = { { 64, 0.0f, 0 },  { 64, 0.5f, 32 },  { 64, 1.0f, 63 }, { 64, 31.4f / 63.0f, 31 },
                           { 64, 1.7f, 63 }, { 64, -0.2f, 0 }, { 1, 0.8f, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (knobFrameIndex (c.frames, c.pos), c.frame) << c.frames << " frames at " << c.pos;
}

TEST (KnobImages, DrawnFrameShowsItsIndicatorWhereTheValueSays)
{
    // Skirt top face: centre (64, 88), radii 48 by 20; value v points at -135 + 270 v degrees
    // from the front. The tip shows beside the cap at both ends, the front on the wall below.
    const auto atMin = paintKnob ("ozzamar", 0.0), atMid = paintKnob ("ozzamar", 0.5), atMax = paintKnob ("ozzamar", 1.0);
    looktest::keep (atMid, "knob_ozzamar_mid.png");
    looktest::keep (atMin, "knob_ozzamar_min.png");
    const auto left = juce::Point<float> (64.0f - 48.0f * 0.707f * 0.85f, 88.0f - 20.0f * 0.707f * 0.85f);
    const auto right = juce::Point<float> (128.0f - left.x, left.y);
    const auto front = juce::Point<float> (64.0f, 112.0f);

    EXPECT_TRUE (indicatorNear (atMin, left.x, left.y));
    EXPECT_FALSE (indicatorNear (atMin, right.x, right.y));
    EXPECT_FALSE (indicatorNear (atMin, front.x, front.y));
    EXPECT_TRUE (indicatorNear (atMid, front.x, front.y));
    EXPECT_FALSE (indicatorNear (atMid, left.x, left.y));
    EXPECT_TRUE (indicatorNear (atMax, right.x, right.y));
    EXPECT_FALSE (indicatorNear (atMax, left.x, left.y));
}

TEST (KnobImages, ValueArcGrowsAndRotaryAnglesChangeNothing)
{
    // s = 256.25: the ring's front point (value 0.5) is at (102.5, 240.9), the bottom centre
    // of the image rectangle, and its stroke reaches 5.8 up from there.
    const auto zero = paintKnob ("ozzamar", 0.0), tiny = paintKnob ("ozzamar", 0.0005), full = paintKnob ("ozzamar", 1.0);
    EXPECT_TRUE (looktest::samePixels (zero, tiny)); // no arc at 0.001 or less, same frame
    const auto ringFront = full.getPixelAt (102, 238);
    EXPECT_GT (ringFront.getRed(), 200);
    EXPECT_LT (ringFront.getGreen(), 120);
    EXPECT_LT (zero.getPixelAt (102, 238).getRed(), 100);
    EXPECT_TRUE (looktest::samePixels (paintKnob ("ozzamar", 0.3), paintKnob ("ozzamar", 0.3, 205, 241, true)));
}

TEST (KnobImages, WideAreaScalesByHeightAndCentres)
{
    const auto wide = paintKnob ("ozzamar", 0.5, 400, 200);
    // s = 200 / 0.94: the image rectangle is 170 wide, centred, so the left 110 columns stay empty.
    for (int y = 0; y < 200; y += 4)
        ASSERT_EQ (wide.getPixelAt (100, y).getAlpha(), 0) << y;
    EXPECT_GT (wide.getPixelAt (200, 110).getAlpha(), 200);
}

TEST (KnobImages, UnknownSlugDrawsTheVectorKnobAndCachesTheMiss)
{
    const auto before = knobImageCacheSize();
    const auto vector = paintKnob (juce::var(), 0.4);
    EXPECT_EQ (knobImageCacheSize(), before); // no slug: no look-up

    const auto unknown = paintKnob ("no-such-product", 0.4);
    EXPECT_EQ (knobImageCacheSize(), before + 1);
    EXPECT_TRUE (looktest::samePixels (unknown, vector));
    paintKnob ("no-such-product", 0.7);
    EXPECT_EQ (knobImageCacheSize(), before + 1);

    const auto& miss = loadKnobImage ("no-such-product", 128);
    EXPECT_TRUE (miss.base.isValid());
    EXPECT_FALSE (miss.cap.isValid());
    EXPECT_EQ (miss.frameCount, 64);
    EXPECT_EQ (&miss, &loadKnobImage ("no-such-product", 128));

    EXPECT_TRUE (looktest::samePixels (paintKnob ("", 0.4), vector));
    EXPECT_FALSE (looktest::samePixels (paintKnob ("hollisar", 0.4), vector));
    looktest::keep (vector, "knob_vector.png");
}

TEST (KnobImages, EntriesAreKeyedBySlugAndSize)
{
    const auto& small = loadKnobImage ("zoravel", 128);
    EXPECT_EQ (&small, &loadKnobImage ("zoravel", 128));
    EXPECT_EQ (small.base.getWidth(), 128);
    EXPECT_EQ (small.base.getHeight(), 8192);
    EXPECT_EQ (small.frameCount, 64);
    EXPECT_EQ (small.cap.getWidth(), 128);

    const auto& large = loadKnobImage ("zoravel", 256);
    EXPECT_NE (&small, &large);
    EXPECT_FALSE (large.base.isValid());
    EXPECT_EQ (large.frameCount, 64);
    EXPECT_EQ (large.cap.getWidth(), 256);
}

TEST (KnobImages, VectorKnobPointerFollowsTheValue)
{
    // Pointer dot at 0.36 cd from the centre: at value 0.5 straight up, so it sits above the centre.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 100.0f, 100.0f);
    const auto mid = looktest::render (100, 100, [&] (juce::Graphics& g) {
        drawVectorKnob (g, bounds, 0.5f, juce::Colour (0xffff2d95), juce::Colour (0xff00ff00));
    });
    // d = 96, bd = 71.04, cd = 52.57: the dot's centre is 18.9 above the knob's centre (50, 50).
    const auto dot = mid.getPixelAt (50, 31);
    EXPECT_GT (dot.getGreen(), 200);
    EXPECT_LT (dot.getRed(), 80);
    const auto low = looktest::render (100, 100, [&] (juce::Graphics& g) {
        drawVectorKnob (g, bounds, 0.0f, juce::Colour (0xffff2d95), juce::Colour (0xff00ff00));
    });
    EXPECT_LT (low.getPixelAt (50, 31).getGreen(), 200);
}
