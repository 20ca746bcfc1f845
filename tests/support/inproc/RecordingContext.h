// A graphics context that draws nothing and logs what a component paints: every text it
// draws (decoded back from the glyphs) and every fill (rectangles, paths, lines, images),
// in component coordinates. Tests read it to check what a screen or board drew.
//
//     mavelo::test::RecordingContext rec;
//     rec.record (component);                  // runs the component's paint into the log
//     EXPECT_TRUE (rec.hasText ("NOISE FLOOR"));
//     auto* t = rec.findText ("CORRELATION");  // t->box is the area given to drawText
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <vector>

namespace mavelo::test
{
// One call of drawText / drawFittedText (or one glyph run): the decoded text, its colour and
// font height, the area that was passed in and the bounds the glyphs actually cover.
struct RecordedText
{
    juce::String text;
    juce::Rectangle<float> box;     // area given to drawText/drawFittedText (empty if unknown)
    juce::Rectangle<float> ink;     // union of the glyph cells (advance x font height)
    juce::Colour colour;            // fill colour in effect (opacity applied)
    float fontHeight = 0.0f;
};

struct RecordedFill
{
    enum class Kind { rectangle, path, line, image };
    Kind kind = Kind::rectangle;
    juce::Rectangle<float> bounds;  // in component coordinates
    juce::FillType fill;            // as set, opacity folded into fill.colour / getOpacity
    juce::Path path;                // for paths: the filled outline in component coordinates
    juce::Line<float> line;         // for lines

    bool isColour() const { return fill.isColour(); }
    juce::Colour colour() const { return fill.colour; }
};

class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    // The clip starts as this area (component coordinates); big enough for any test component.
    explicit RecordingContext (juce::Rectangle<int> initialClip = { -10000, -10000, 20000, 20000 });

    // Paints the component and its visible children (paintEntireComponent) into the log.
    // Can be called again; the log then holds both paints unless clear() was called in between.
    void record (juce::Component& component);
    void clear();

    const std::vector<RecordedText>& texts() const { return textLog; }
    const std::vector<RecordedFill>& fills() const { return fillLog; }
    juce::StringArray allTexts() const;

    // First text equal to (or, with contains, containing) the given text; null when none.
    const RecordedText* findText (const juce::String& text, bool contains = false) const;
    bool hasText (const juce::String& text, bool contains = false) const { return findText (text, contains) != nullptr; }
    int countText (const juce::String& text) const;

    // Fills with a solid colour equal to the given one (alpha included).
    std::vector<const RecordedFill*> fillsOfColour (juce::Colour colour) const;

    //==============================================================================
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }
    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;
    bool drawTextLayout (const juce::AttributedString&, const juce::Rectangle<float>&) override;

private:
    struct State
    {
        juce::AffineTransform transform;  // user -> component coordinates
        juce::Rectangle<float> clip;      // in component coordinates
        juce::FillType fill;
        juce::Font font;
    };

    struct GlyphInfo
    {
        juce::juce_wchar character = 0;
        float advance = 0.0f;  // in units of the font height, before horizontal scale
    };

    State& state() { return stack.back(); }
    const State& state() const { return stack.back(); }
    juce::FillType currentFill() const;
    void addFill (RecordedFill::Kind, juce::Rectangle<float> userBounds);
    void endRun();
    const GlyphInfo* lookUpGlyph (const juce::Font&, int glyph);

    std::vector<State> stack;
    std::vector<RecordedText> textLog;
    std::vector<RecordedFill> fillLog;

    // The run being collected since the last text boundary.
    bool runOpen = false;
    juce::Rectangle<float> runBox;
    float runNextX = 0.0f, runBaseline = 0.0f, runSpace = 0.0f;

    std::map<juce::String, std::map<int, GlyphInfo>> glyphTables;
};
} // namespace mavelo::test
