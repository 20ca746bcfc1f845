/*
 * Gives buttons, labels, popup menus and sliders their shared appearance. Named properties on a
 * component choose the special cases: a button may get the sprinkle face or a small icon, and a
 * rotary slider its knob images. Whatever has no such property gets the plain pill or the vector
 * knob, and linear sliders that are not vertical go to the JUCE base class. The background and
 * text methods test the same button properties and have to agree on the geometry, because JUCE
 * calls them separately for one button.
 */
#include "MaveloLookAndFeel.h"

#include "Fonts.h"
#include "KnobDrawing.h"
#include "PaintHelpers.h"

namespace mavelo
{
namespace
{
// For sprinkle only the presence of the property counts, so setting it to false still selects the
// sprinkle face.
const juce::Identifier sprinkleKey ("sprinkle");
const juce::Identifier progressKey ("progress");
const juce::Identifier popIconKey ("popIcon");
const juce::Identifier knobKey ("knob");

float max0 (float v) { return juce::jmax (0.0f, v); }

void drawSprinkleFace (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    const auto& props = button.getProperties();
    const auto p = props.contains (progressKey) ? (double) props[progressKey] : 0.0;
    const bool on = button.getToggleState();

    const auto W0 = (float) button.getWidth(), H0 = (float) button.getHeight();
    // The face is inset by 4.5 to leave room for the rim and the glow, and moves down one pixel
    // while pressed. A button 40 high gets a face of 31 with a corner radius of 15.5.
    const auto x = 4.5f, y = down ? 5.5f : 4.5f;
    const auto W = max0 (W0 - 9), H = max0 (H0 - 9), k = H / 2;

    if (on)
    {
        g.setColour (juce::Colour (0x73ff2d95));
        g.fillRoundedRectangle (x - 4, y - 4, max0 (W + 8), max0 (H + 8), 4 + k);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6fbff), 0, y - 4, juce::Colour (0xff7f95b3), 0, y + H + 4, false));
    g.fillRoundedRectangle (x - 3, y - 3, max0 (W + 6), max0 (H + 6), 3 + k);

    const juce::Colour base (on ? 0xffff3aa0 : highlighted ? 0xffffc4e2 : 0xffffaad6);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.3f), 0, y, base.darker (0.12f), 0, y + H, false));
    g.fillRoundedRectangle (x, y, W, H, k);

    if (p > 0.0)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Clips a full-size pill instead of drawing a narrower one, so the left end stays round
        // and the moving edge is straight. With W = 200 a progress of 0.25 shows the first 50
        // pixels, and values above 1 count as 1.
        g.reduceClipRegion (juce::roundToInt (x), juce::roundToInt (y),
                            juce::roundToInt (max0 ((float) juce::jmin (1.0, p) * W)), juce::roundToInt (H));
        g.setColour (juce::Colour (highlightPink));
        g.fillRoundedRectangle (x, y, W, H, k);
    }

    {
        // The clip keeps the sprinkles 3 pixels inside the face and must end with this block, or
        // it would cut off the gloss and the outline.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path inner;
        inner.addRoundedRectangle (x + 3, y + 3, max0 (W - 6), max0 (H - 6), max0 (k - 3));
        g.reduceClipRegion (inner);

        // A fixed seed: the same sprinkles on every paint.
        juce::Random random (369);
        juce::Path sprinkle;
        // Centred on the origin so that the rotation below turns each sprinkle about its own
        // middle before it is moved into place.
        sprinkle.addRoundedRectangle (-5.5f, -1.7f, 11.0f, 3.4f, 1.7f);
        for (int i = 0; i < 30; ++i)
        {
            // sprinkleColours() must hold at least seven entries.
            g.setColour (sprinkleColours()[(size_t) (i % 7)]);
            // The order of the three random calls is part of the pattern: swapping or adding one
            // rearranges the sprinkles. Positions scale with W and H, so the pattern stretches
            // with the button.
            const auto sx = x + random.nextFloat() * W;
            const auto sy = y + random.nextFloat() * H;
            const auto angle = random.nextFloat() * juce::MathConstants<float>::pi;
            g.fillPath (sprinkle, juce::AffineTransform::rotation (angle).translated (sx, sy));
        }
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x73ffffff), 0, y, juce::Colour (0x00ffffff), 0, y + k, false));
    g.fillRoundedRectangle (x + 0.4f * k, y + 2, max0 (W - 0.8f * k), max0 (0.4f * H), 0.7f * k);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x, y, W, H, k, 1.6f);
}

void drawPopIcon (juce::Graphics& g, int icon, float buttonHeight, bool down)
{
    // Matches the height of the pill drawn behind it. A button 40 high has a pill from 3.5 to 34.5
    // and an icon from 8.5 to 29.5, which leaves 5 above and below.
    const auto H = max0 (buttonHeight - 9), s = max0 (H - 10);
    const juce::Rectangle<float> square (12.5f, down ? 10.5f : 8.5f, s, s);
    const auto c = square.getCentre();
    const auto r = s / 2;

    switch (icon)
    {
        case 0:
            drawStar (g, juce::Colour (anchorYellow), c, r, 0.0f);
            break;
        case 1:
            drawSoapBubble (g, c, 0.9f * r);
            g.setColour (juce::Colour (0x99000000));
            g.drawEllipse (c.x - 0.9f * r, c.y - 0.9f * r, 1.8f * r, 1.8f * r, 1.0f);
            break;
        case 2:
            drawGooglyEye (g, juce::Colour (anchorYellow), c, 0.95f * r);
            break;
        default:
            break;
    }
}
} // namespace

MaveloLookAndFeel::MaveloLookAndFeel()
{
    installFamilyFonts();
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (inkColour));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (highlightPink));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (inkColour));
}

MaveloLookAndFeel& MaveloLookAndFeel::getShared()
{
    // Built on the first call, which is also when its constructor installs the fonts, and kept
    // until the process ends.
    static MaveloLookAndFeel shared;
    return shared;
}

MaveloLookAndFeel& sharedLookAndFeel()
{
    return MaveloLookAndFeel::getShared();
}

void MaveloLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (button.getProperties().contains (sprinkleKey))
    {
        drawSprinkleFace (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto W0 = (float) button.getWidth(), H0 = (float) button.getHeight();
    // A disabled button does not light up under the mouse. The pill leaves 3.5 pixels above and
    // 5.5 below.
    drawGlossyPill (g, backgroundColour, button.getToggleState(), shouldDrawButtonAsHighlighted && button.isEnabled(),
                    shouldDrawButtonAsDown, backgroundColour.brighter (0.4f), { 3.5f, 3.5f, max0 (W0 - 7), max0 (H0 - 9) });

    if (button.getProperties().contains (popIconKey))
        drawPopIcon (g, (int) button.getProperties()[popIconKey], H0, shouldDrawButtonAsDown);
}

juce::Font MaveloLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button up to a height of 28, then stays at 14.
    return makeRoundedFont (juce::jmin (0.5f * (float) buttonHeight, 14.0f));
}

void MaveloLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto W0 = button.getWidth(), H0 = button.getHeight();

    if (button.getProperties().contains (sprinkleKey))
    {
        juce::GlyphArrangement glyphs;
        // The text is turned into a path so that it can be outlined. The fill goes on after the
        // stroke and covers its inner half, which leaves about 1.75 pixels of ink around the
        // letters.
        glyphs.addFittedText (makeRoundedFont (17.0f), button.getButtonText(), 0.0f, 0.0f, (float) W0, (float) H0,
                              juce::Justification::centred, 1, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        g.setColour (juce::Colour (inkColour));
        g.strokePath (outline, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white);
        g.fillPath (outline);
        return;
    }

    g.setFont (getTextButtonFont (button, H0));
    g.setColour (button.getToggleState() ? juce::Colours::white : juce::Colour (inkColour));
    int x = 8, width = juce::jmax (0, W0 - 16);
    const int y = 2, height = juce::jmax (0, H0 - 4);
    if (button.getProperties().contains (popIconKey))
    {
        // Reserves a square on the left for the icon and centres the text in what remains. On a
        // button of 120 by 40 the width is 104 and t is 34, so the text starts at 42 and has 70
        // pixels. The limit to width keeps the remainder from going negative.
        const auto t = juce::jmax (0, juce::jmin (width, H0 - 6));
        x += t;
        width -= t;
    }
    g.drawFittedText (button.getButtonText(), x, y, width, height, juce::Justification::centred, 1, 0.8f);
}

juce::Font MaveloLookAndFeel::getPopupMenuFont()
{
    return makeRoundedFont (14.0f);
}

juce::Font MaveloLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the height of the label's own font is used; its typeface and style are ignored.
    return makeLabelFont (label.getFont().getHeight());
}

void MaveloLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // For linear sliders JUCE passes a pixel position that shrinks towards the top. With y = 10,
    // height = 100 and sliderPos = 35 the proportion is (110 - 35) / 100 = 0.75.
    const auto proportion = height > 0 ? ((float) (y + height) - sliderPos) / (float) height : 0.0f;
    drawFader (g, slider.findColour (juce::Slider::rotarySliderFillColourId, true),
               { (float) x, (float) y, (float) width, (float) height }, proportion);
}

void MaveloLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider& slider)
{
    // Here sliderPos is already a proportion from 0 to 1. The two angle arguments are ignored, so
    // rotary angles set on a slider do not change the picture.
    const juce::Rectangle<float> bounds ((float) x, (float) y, (float) width, (float) height);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, true);
    const auto slug = slider.getProperties()[knobKey].toString();

    if (slug.isNotEmpty())
    {
        const auto& images = loadKnobImage (slug, 128);
        // Both images are needed; if either is missing, the vector knob is drawn instead.
        if (images.base.isValid() && images.cap.isValid())
        {
            drawImageKnob (g, images, bounds, sliderPos, fill, slider.isMouseOverOrDragging());
            return;
        }
    }

    drawVectorKnob (g, bounds, sliderPos, fill, slider.findColour (juce::Slider::thumbColourId, true));
}

int MaveloLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // JUCE's default layout takes this off both ends of a linear slider's travel, so a vertical
    // slider area 100 high leaves 82 for the fader.
    return 9;
}
} // namespace mavelo
