/*
 * Paints buttons and sliders through the one shared look and feel and judges the images by their
 * pixels: a colour at a point, the extent of the ink, or how much two renders differ. The button
 * tests call the drawing methods directly and pass the pressed state as an argument, while the
 * fader test snapshots a whole slider. Button variants are chosen by entries in the component's
 * property set and by its toggle state. Both persist from one render to the next, so the order of
 * setting, painting and removing within a test matters.
 */
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "look/MaveloLookAndFeel.h"
#include "look/PaintHelpers.h"

using namespace mavelo;

namespace
{
// Holds a button of fixed size and renders its two layers separately, so face checks are not
// disturbed by lettering and text checks see a transparent background.
struct ButtonFixture
{
    juce::TextButton button;
    MaveloLookAndFeel& lf = MaveloLookAndFeel::getShared();

    ButtonFixture (int w, int h, const juce::String& text = {})
    {
        button.setButtonText (text);
        button.setSize (w, h);
        button.setLookAndFeel (&lf);
    }
    // This body runs before the member button is destroyed, so the button has let go of the shared
    // look and feel by then.
    ~ButtonFixture() { button.setLookAndFeel (nullptr); }

    // Highlighted and down come in as arguments, so no mouse state has to be simulated. The button
    // itself still supplies the size, properties and toggle state.
    juce::Image background (juce::Colour colour, bool highlighted, bool down)
    {
        return looktest::render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            lf.drawButtonBackground (g, button, colour, highlighted, down);
        });
    }
    juce::Image text()
    {
        return looktest::render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            lf.drawButtonText (g, button, false, false);
        });
    }
};

// The blue limit keeps white highlights out, and the red limit keeps out the blue face 0xff4d7bff,
// whose red is only 77.
bool isYellow (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 120; }

int firstYellowRow (const juce::Image& image, int column)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (isYellow (image.getPixelAt (column, y)))
            return y;
    return -1;
}

// Horizontal extent of the drawn pixels.
juce::Range<int> inkColumns (const juce::Image& image)
{
    // On a blank image these starting values survive to the end, and juce::Range raises an end
    // below its start, so the result is an empty range.
    int lo = image.getWidth(), hi = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 60)
            {
                lo = juce::jmin (lo, x);
                hi = juce::jmax (hi, x);
            }
    // The end of a range is exclusive, hence one past the last inked column.
    return { lo, hi + 1 };
}
} // namespace

TEST (SharedLookAndFeel, OneInstanceWithDarkPopupsAndFamilyFonts)
{
    auto& lf = MaveloLookAndFeel::getShared();
    EXPECT_EQ (&lf, &sharedLookAndFeel());
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff1b1030));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffff2d95));
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xff1b1030));

    juce::TextButton button;
    EXPECT_EQ (lf.getTextButtonFont (button, 20).getHeight(), 10.0f);
    EXPECT_EQ (lf.getTextButtonFont (button, 40).getHeight(), 14.0f);
    EXPECT_EQ (lf.getTextButtonFont (button, 40).getTypefaceName(), "Arial Rounded MT Bold");
    EXPECT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);

    // A label keeps its size but always shows in bold "Helvetica Neue".
    juce::Label label;
    // The starting font is italic and not bold, so both style checks below fail if the label's own
    // style leaks through.
    label.setFont (juce::Font ("DejaVu Serif", 11.0f, juce::Font::italic));
    const auto font = lf.getLabelFont (label);
    EXPECT_EQ (font.getTypefaceName(), "Helvetica Neue");
    EXPECT_TRUE (font.isBold());
    EXPECT_FALSE (font.isItalic());
    EXPECT_EQ (font.getHeight(), 11.0f);

    juce::Slider slider;
    EXPECT_EQ (lf.getSliderThumbRadius (slider), 9);
}

TEST (SprinkleButton, ProgressFillsTheLeftPartOnly)
{
    ButtonFixture f (200, 50);
    f.button.getProperties().set ("sprinkle", true);
    // Each call overwrites the same property, so 1.5 is still set after the last one, until the
    // key is removed further down.
    auto face = [&] (double progress) {
        f.button.getProperties().set ("progress", progress);
        return f.background (juce::Colours::grey, false, false);
    };
    const auto none = face (0.0), half = face (0.5), full = face (1.0), over = face (1.5);
    looktest::keep (half, "sprinkle_half.png");

    // Face from x 4.5, 191 wide: half the width is clipped at x = 4 + 96.
    EXPECT_EQ (looktest::countDifferences (none, half, { 101, 0, 99, 50 }), 0);
    const juce::Rectangle<int> leftPart (12, 14, 80, 22);
    // The strip is 80 by 22, 1760 pixels, and more than 880 must change. The margin allows for
    // places where filled and unfilled faces happen to match.
    EXPECT_GT (looktest::countDifferences (none, half, leftPart), leftPart.getWidth() * leftPart.getHeight() / 2);
    EXPECT_GT (looktest::countDifferences (none, full, { 110, 14, 80, 22 }), 80 * 22 / 2);
    // Progress above 1 paints exactly like 1.
    EXPECT_TRUE (looktest::samePixels (full, over));

    // Missing progress reads as none.
    f.button.getProperties().remove ("progress");
    EXPECT_TRUE (looktest::samePixels (none, f.background (juce::Colours::grey, false, false)));
}

TEST (SprinkleButton, AnyValueOfTheKeyMarksTheFace)
{
    ButtonFixture f (200, 50);
    f.button.getProperties().set ("sprinkle", true);
    const auto marked = f.background (juce::Colours::grey, false, false);
    // Only the key's presence counts: storing false keeps the face, and it takes a remove to get
    // the ordinary one back.
    f.button.getProperties().set ("sprinkle", false);
    EXPECT_TRUE (looktest::samePixels (marked, f.background (juce::Colours::grey, false, false)));
    f.button.getProperties().remove ("sprinkle");
    EXPECT_FALSE (looktest::samePixels (marked, f.background (juce::Colours::grey, false, false)));
}

TEST (CandyButton, PressedIconDropsByTwo)
{
    const juce::Colour blue (0xff4d7bff);
    // Button 40 high: icon square 21 at (12.5, 8.5), so the star's centre column is 23.
    for (const int icon : { 0, 2 })
    {
        ButtonFixture f (140, 40, "P1");
        f.button.setToggleState (true, juce::dontSendNotification);
        f.button.getProperties().set ("popIcon", icon);
        const auto up = f.background (blue, false, false), down = f.background (blue, false, true);
        const int upRow = firstYellowRow (up, 23), downRow = firstYellowRow (down, 23);
        // A missing icon gives -1, so the row must be a real one before the difference means
        // anything.
        ASSERT_GE (upRow, 0) << "icon " << icon;
        EXPECT_EQ (downRow - upRow, 2) << "icon " << icon;
        if (icon == 0)
            looktest::keep (up, "candy_button_star.png");
    }

    // No icon without the key; the bubble icon is drawn too.
    ButtonFixture plain (140, 40);
    plain.button.setToggleState (true, juce::dontSendNotification);
    // The probe that found the star finds nothing here, which shows that the blue face itself has
    // no yellow in that column.
    EXPECT_EQ (firstYellowRow (plain.background (blue, false, false), 23), -1);
    ButtonFixture bubble (140, 40);
    bubble.button.setToggleState (true, juce::dontSendNotification);
    const auto withoutIcon = bubble.background (blue, false, false);
    bubble.button.getProperties().set ("popIcon", 1);
    // The bubble is compared by difference, not by yellow. The 22 by 22 box at (12, 8) just
    // encloses the icon square, which runs from 12.5 to 33.5 across and 8.5 to 29.5 down.
    EXPECT_GT (looktest::countDifferences (withoutIcon, bubble.background (blue, false, false), { 12, 8, 22, 22 }), 50);
}

TEST (CandyButton, TextCentresInItsAreaAndMakesRoomForTheIcon)
{
    ButtonFixture f (200, 40, "PROGRAM");
    const auto centred = inkColumns (f.text());
    ASSERT_FALSE (centred.isEmpty());
    EXPECT_NEAR ((centred.getStart() + centred.getEnd()) / 2.0, 100.0, 2.0);

    f.button.getProperties().set ("popIcon", 0);
    const auto shifted = inkColumns (f.text());
    // Text area from 8 + min(184, 34) = 42 to 192.
    EXPECT_GE (shifted.getStart(), 42);
    // The middle moves from 100 to 117; the tolerance of 2 absorbs the uneven space around the
    // glyphs.
    EXPECT_NEAR ((shifted.getStart() + shifted.getEnd()) / 2.0, (42 + 192) / 2.0, 2.0);

    // Ink when off, white when on.
    auto darkest = [] (const juce::Image& image) {
        float v = 1.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 250)
                    v = juce::jmin (v, image.getPixelAt (x, y).getBrightness());
        return v;
    };
    EXPECT_LT (darkest (f.text()), 0.25f);
    f.button.setToggleState (true, juce::dontSendNotification);
    // Even the darkest solid pixel is nearly white, so the lit text has no dark outline, unlike
    // the sprinkle caption below.
    EXPECT_GT (darkest (f.text()), 0.95f);
}

TEST (SprinkleButton, CaptionIsOutlinedWhiteLettering)
{
    ButtonFixture f (200, 50, "SPRINKLE");
    f.button.getProperties().set ("sprinkle", true);
    const auto caption = f.text();
    int white = 0, ink = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto c = caption.getPixelAt (x, y);
            // Blended edge pixels are skipped, so the exact ink match below sees solid outline
            // only.
            if (c.getAlpha() < 250)
                continue;
            white += c.getBrightness() > 0.95f ? 1 : 0;
            ink += (c.getRed() == 0x1b && c.getGreen() == 0x10 && c.getBlue() == 0x30) ? 1 : 0;
        }
    EXPECT_GT (white, 80);
    EXPECT_GT (ink, 100);
}

TEST (Sliders, VerticalSliderIsTheFaderAndOthersAreNot)
{
    auto& lf = MaveloLookAndFeel::getShared();
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff3ee07a));
    slider.setRange (0.0, 1.0);
    slider.setValue (0.25, juce::dontSendNotification);
    // 218 is a 200 high track plus 9 at each end, which gives the rectangle drawn directly below.
    slider.setSize (40, 218);
    slider.setLookAndFeel (&lf);
    const auto painted = looktest::snapshot (slider);
    slider.setLookAndFeel (nullptr);
    looktest::keep (painted, "fader_slider.png");

    // JUCE indents the track by the thumb radius 9 at both ends.
    const auto direct = looktest::render (40, 218, [] (juce::Graphics& g) {
        drawFader (g, juce::Colour (0xff3ee07a), { 0.0f, 9.0f, 40.0f, 200.0f }, 0.25f);
    });
    EXPECT_TRUE (looktest::samePixels (painted, direct));

    // Every other style is the base look and feel's drawing, pixel for pixel (the base asks
    // the look and feel for its thumb radius, so the reference answers 9 too).
    juce::Slider h (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    h.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff3ee07a));
    struct BaseDrawing final : juce::LookAndFeel_V4
    {
        int getSliderThumbRadius (juce::Slider&) override { return 9; }
    } base;
    auto horizontal = [&] (juce::LookAndFeel_V4& drawer) {
        return looktest::render (200, 40, [&] (juce::Graphics& g) {
            drawer.drawLinearSlider (g, 0, 0, 200, 40, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, h);
        });
    };
    const auto ours = horizontal (lf);
    EXPECT_TRUE (looktest::samePixels (ours, horizontal (base)));
    // Guards the comparison above, which two blank images would also pass.
    EXPECT_FALSE (looktest::samePixels (ours, looktest::render (200, 40, [] (juce::Graphics&) {})));
}
