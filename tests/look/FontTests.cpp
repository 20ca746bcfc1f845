/*
 * Checks that fonts asked for by two common names are drawn with typefaces embedded in the
 * program. The first test asks the lookup directly; the second renders one fixed text with the
 * named font and with the embedded typeface and compares the pixels, which shows that drawing
 * really uses the lookup's answer. The last covers extreme heights.
 */
#include <gtest/gtest.h>

#include "Fonts.h"
#include "LookTestSupport.h"
#include "look/PaintHelpers.h"

using namespace mavelo;

namespace
{
// Text, size, colours and placement are fixed, so two results can differ only through the font.
juce::Image text (const juce::Font& font)
{
    return looktest::render (320, 60, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText ("Sprinkle 369 Gain", 0, 0, 320, 60, juce::Justification::centred, false);
    }, juce::Colours::white);
}
} // namespace

TEST (Fonts, EmbeddedFacesStandInForTheNamedOnes)
{
    EXPECT_EQ (roundedTypeface()->getName(), "Comfortaa");
    EXPECT_EQ (roundedTypeface()->getStyle(), "Bold");
    EXPECT_EQ (labelTypeface (false)->getName(), "Liberation Sans");
    EXPECT_EQ (labelTypeface (true)->getStyle(), "Bold");

    // Compares typeface pointers, so the lookup must hand out the same shared object, not an equal
    // copy. The rounded name gives the bold face although a plain style is asked for.
    EXPECT_EQ (familyTypefaceFor (juce::Font ("Arial Rounded MT Bold", 12.0f, juce::Font::plain)), roundedTypeface());
    EXPECT_EQ (familyTypefaceFor (juce::Font ("Helvetica Neue", 12.0f, juce::Font::bold)), labelTypeface (true));
    EXPECT_EQ (familyTypefaceFor (juce::Font ("Helvetica Neue", 12.0f, juce::Font::plain)), labelTypeface (false));
    // Other families are not replaced: the lookup answers nullptr.
    EXPECT_EQ (familyTypefaceFor (juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain)), nullptr);
}

TEST (Fonts, TheNamesAskedForDrawTheEmbeddedFaces)
{
    const auto rounded = makeRoundedFont (32.0f);
    EXPECT_EQ (rounded.getTypefaceName(), "Arial Rounded MT Bold");
    EXPECT_FALSE (rounded.isBold());
    const auto roundedText = text (rounded);
    looktest::keep (roundedText, "font_rounded.png");
    EXPECT_TRUE (looktest::samePixels (roundedText, text (juce::Font (roundedTypeface()).withHeight (32.0f))));
    // The match above would also hold if every name fell back to one face; this difference rules
    // that out.
    EXPECT_FALSE (looktest::samePixels (roundedText, text (juce::Font ("DejaVu Sans", 32.0f, juce::Font::plain))));

    const auto label = makeLabelFont (24.0f);
    EXPECT_EQ (label.getTypefaceName(), "Helvetica Neue");
    EXPECT_TRUE (label.isBold());
    const auto labelText = text (label);
    looktest::keep (labelText, "font_label.png");
    EXPECT_TRUE (looktest::samePixels (labelText, text (juce::Font (labelTypeface (true)).withHeight (24.0f))));
    // The same name in plain style must draw differently, so the bold flag really picks the face.
    EXPECT_FALSE (looktest::samePixels (labelText, text (juce::Font ("Helvetica Neue", 24.0f, juce::Font::plain))));
    EXPECT_TRUE (looktest::samePixels (text (juce::Font ("Helvetica Neue", 24.0f, juce::Font::plain)),
                                       text (juce::Font (labelTypeface (false)).withHeight (24.0f))));
}

TEST (Fonts, HeightsStayWithinJuceLimits)
{
    // Out-of-range heights are clamped, not refused: 0 becomes 0.1 and a million becomes 10000.
    EXPECT_FLOAT_EQ (makeRoundedFont (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (makeLabelFont (1.0e6f).getHeight(), 10000.0f);
}
