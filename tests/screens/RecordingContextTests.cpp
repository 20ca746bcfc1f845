// The recording context reads back what a component painted: texts, their boxes and colours,
// and fills in component coordinates.
#include "RecordingContext.h"

#include <gtest/gtest.h>

namespace
{
// Component whose painting is supplied by the test. The function must be set before the component
// is painted, since calling an empty std::function throws; a component that should draw nothing
// needs an empty lambda.
struct Painter : juce::Component
{
    std::function<void (juce::Graphics&)> onPaint;
    void paint (juce::Graphics& g) override { onPaint (g); }
};
} // namespace

TEST (RecordingContext, DecodesTextsWithSpacesBoxesAndColours)
{
    Painter p;
    // The size has to be set first, because a component without an area has nothing to paint.
    p.setSize (300, 100);
    p.onPaint = [] (juce::Graphics& g) {
        g.setFont (juce::Font ("Arial Rounded MT Bold", 13.0f, juce::Font::plain)); // not installed: falls back
        g.setColour (juce::Colours::white);
        // The two spaces matter: the text must come back with both of them, not joined or reduced
        // to one.
        g.drawText ("LOW  3.0", juce::Rectangle<float> (10, 10, 200, 16), juce::Justification::centred, true);
        g.setColour (juce::Colours::red);
        // This text and the next share a box and differ in alignment, so the recorder has to keep
        // them apart as two entries.
        g.drawText ("-1", juce::Rectangle<float> (10, 40, 100, 16), juce::Justification::centredLeft, true);
        g.drawText ("0.00", juce::Rectangle<float> (10, 40, 100, 16), juce::Justification::centred, true);
        g.drawFittedText ("one two three", { 10, 60, 200, 30 }, juce::Justification::topLeft, 2, 0.0f);
    };

    mavelo::test::RecordingContext rec;
    rec.record (p);
    ASSERT_EQ (rec.allTexts(), juce::StringArray ({ "LOW  3.0", "-1", "0.00", "one two three" }));

    auto* low = rec.findText ("LOW  3.0");
    EXPECT_EQ (low->colour, juce::Colours::white);
    EXPECT_FLOAT_EQ (low->fontHeight, 13.0f);
    // The box is the rectangle passed to the drawing call, while the ink is where the glyphs land
    // inside it.
    EXPECT_EQ (low->box, juce::Rectangle<float> (10, 10, 200, 16));
    EXPECT_NEAR (low->ink.getCentreX(), 110.0f, 1.0f); // centred in its box
    EXPECT_EQ (rec.findText ("-1")->colour, juce::Colours::red);
    EXPECT_NEAR (rec.findText ("-1")->ink.getX(), 10.0f, 1.0f);
    // With true as second argument, a part of a longer text is enough: "two" is found inside "one
    // two three".
    EXPECT_TRUE (rec.hasText ("two", true));
    EXPECT_EQ (rec.countText ("0.00"), 1);
}

TEST (RecordingContext, LogsFillsInComponentCoordinates)
{
    Painter p;
    p.setSize (100, 100);
    p.onPaint = [] (juce::Graphics& g) {
        g.setColour (juce::Colours::blue.withAlpha ((juce::uint8) 0x80));
        // The half-pixel position must be logged as it is, without rounding to whole pixels.
        g.fillRect (juce::Rectangle<float> (1.5f, 2.5f, 2, 2));
        g.saveState();
        // The moved origin turns the ellipse's local 0 to 10 into x from 10 to 20 and y from 20 to
        // 30.
        g.setOrigin ({ 10, 20 });
        g.setColour (juce::Colours::green);
        g.fillEllipse (0, 0, 10, 10);
        g.restoreState();
        g.setColour (juce::Colours::yellow);
        g.drawLine (0, 0, 5, 5, 2.0f);
    };

    mavelo::test::RecordingContext rec;
    rec.record (p);
    // The line counts as a fill because a line with a thickness is drawn as a filled shape.
    ASSERT_EQ (rec.fills().size(), 3u);
    EXPECT_EQ (rec.fills()[0].kind, mavelo::test::RecordedFill::Kind::rectangle);
    EXPECT_EQ (rec.fills()[0].bounds, juce::Rectangle<float> (1.5f, 2.5f, 2, 2));
    EXPECT_EQ (rec.fills()[0].colour(), juce::Colours::blue.withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (rec.fills()[1].kind, mavelo::test::RecordedFill::Kind::path);
    EXPECT_NEAR (rec.fills()[1].bounds.getX(), 10.0f, 0.01f);
    EXPECT_NEAR (rec.fills()[1].bounds.getBottom(), 30.0f, 0.01f);
    EXPECT_EQ (rec.fillsOfColour (juce::Colours::yellow).size(), 1u);
}

TEST (RecordingContext, ChildrenAreLoggedInTheParentsCoordinates)
{
    Painter parent, child;
    parent.setSize (200, 200);
    parent.onPaint = [] (juce::Graphics&) {};
    child.onPaint = [] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        g.drawText ("CHILD", juce::Rectangle<float> (0, 0, 80, 20), juce::Justification::centredLeft, false);
        g.fillRect (juce::Rectangle<float> (1, 1, 5, 5));
    };
    parent.addAndMakeVisible (child);
    // The child's own origin lands at (50, 60), so its rectangle at (1, 1) must be logged at (51,
    // 61).
    child.setBounds (50, 60, 80, 20);

    mavelo::test::RecordingContext rec;
    rec.record (parent);
    auto* t = rec.findText ("CHILD");
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->box, juce::Rectangle<float> (50, 60, 80, 20));
    EXPECT_NEAR (t->ink.getX(), 50.0f, 1.0f);
    // A single entry although the child also draws a text: texts and fills are logged separately.
    ASSERT_EQ (rec.fills().size(), 1u);
    EXPECT_EQ (rec.fills()[0].bounds, juce::Rectangle<float> (51, 61, 5, 5));

    child.setVisible (false);
    // Clearing first keeps the child's text from the earlier recording out of the check. The
    // parent draws nothing itself, so any text found would come from the hidden child.
    rec.clear();
    rec.record (parent);
    EXPECT_TRUE (rec.texts().empty());
}
