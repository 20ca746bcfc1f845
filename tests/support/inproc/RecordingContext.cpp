/*
 * Records what JUCE paints instead of rasterising it. Drawing calls change the top entry of a
 * state stack (transform, clip, fill, font), and shapes are mapped through its transform and
 * logged with the fill in effect. Text arrives glyph by glyph, so a run is collected into the last
 * text entry until a new text area, a shape or the end of a paint closes it. Glyph numbers are
 * turned back into characters through a reverse table built per typeface on first use.
 */
#include "RecordingContext.h"

#include <cmath>

namespace mavelo::test
{
namespace
{
// Keeps sizes exact under the usual pure translations.
juce::Rectangle<float> transformRect (juce::Rectangle<float> r, const juce::AffineTransform& t)
{
    if (t.isOnlyTranslation())
        return r.translated (t.getTranslationX(), t.getTranslationY());
    // A rotation or shear yields the bounding box of the result: a 10 x 10 square turned by 45
    // degrees comes back about 14.1 wide.
    return r.transformedBy (t);
}
} // namespace

RecordingContext::RecordingContext (juce::Rectangle<int> initialClip)
{
    State s;
    s.clip = initialClip.toFloat();
    s.fill = juce::FillType (juce::Colours::black);
    // This bottom entry must stay on the stack, because state() reads back() without checking for
    // an empty stack.
    stack.push_back (s);
}

void RecordingContext::record (juce::Component& component)
{
    juce::Graphics g (*this);
    // Passing true makes JUCE ignore the component's own alpha level, so a half-transparent
    // component logs its colours at full strength.
    component.paintEntireComponent (g, true);
    endRun();
}

void RecordingContext::clear()
{
    // The run has to be closed before the log is emptied, since drawGlyph appends to
    // textLog.back() while a run is open. Pointers handed out by findText and fillsOfColour dangle
    // after this.
    endRun();
    textLog.clear();
    fillLog.clear();
}

juce::StringArray RecordingContext::allTexts() const
{
    juce::StringArray result;
    for (auto& t : textLog)
        result.add (t.text);
    return result;
}

const RecordedText* RecordingContext::findText (const juce::String& text, bool contains) const
{
    // The result points into textLog, so it is good only until another text is logged or the log
    // is cleared.
    for (auto& t : textLog)
        if (contains ? t.text.contains (text) : t.text == text)
            return &t;
    return nullptr;
}

int RecordingContext::countText (const juce::String& text) const
{
    int n = 0;
    for (auto& t : textLog)
        n += t.text == text ? 1 : 0;
    return n;
}

std::vector<const RecordedFill*> RecordingContext::fillsOfColour (juce::Colour colour) const
{
    std::vector<const RecordedFill*> result;
    // Gradient and tiled-image fills are skipped. A drawn image can match, because drawImage logs
    // the fill that was current, whatever the pixels look like.
    for (auto& f : fillLog)
        if (f.isColour() && f.colour() == colour)
            result.push_back (&f);
    return result;
}

//==============================================================================
void RecordingContext::setOrigin (juce::Point<int> o)
{
    addTransform (juce::AffineTransform::translation ((float) o.x, (float) o.y));
}

void RecordingContext::addTransform (const juce::AffineTransform& t)
{
    // The new transform applies first, then the existing one. With an origin of (10, 20) followed
    // by a scale of 2, the point (3, 4) becomes (6, 8) and then (16, 28).
    state().transform = t.followedBy (state().transform);
}

bool RecordingContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    auto& s = state();
    s.clip = s.clip.getIntersection (transformRect (r.toFloat(), s.transform));
    return ! s.clip.isEmpty();
}

bool RecordingContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // The clip is one rectangle, so gaps in the list stay inside it: pieces spanning x 0 to 10 and
    // 90 to 100 clip to 0 to 100.
    return clipToRectangle (list.getBounds());
}

void RecordingContext::clipToPath (const juce::Path& p, const juce::AffineTransform& t)
{
    auto& s = state();
    s.clip = s.clip.getIntersection (p.getBoundsTransformed (t.followedBy (s.transform)));
}

void RecordingContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
{
    auto& s = state();
    s.clip = s.clip.getIntersection (transformRect (image.getBounds().toFloat(), t.followedBy (s.transform)));
}

bool RecordingContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    // Graphics::drawText and drawFittedText ask this right before laying out their glyphs,
    // so it marks the start of a new text and carries the text's area.
    endRun();
    runBox = transformRect (r.toFloat(), state().transform);
    // On false JUCE skips the text, so text wholly outside the clip leaves no entry. Fills get no
    // such test and are logged even when clipped away.
    return runBox.intersects (state().clip);
}

juce::Rectangle<int> RecordingContext::getClipBounds() const
{
    auto& s = state();
    // The clip is stored in component coordinates and callers expect user coordinates, hence the
    // inverse. Rounding goes outward: a clip 10 wide at x 0 under a scale of 3 is reported as 4
    // wide.
    return transformRect (s.clip, s.transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingContext::isClipEmpty() const
{
    return state().clip.isEmpty();
}

void RecordingContext::saveState()
{
    stack.push_back (stack.back());
}

void RecordingContext::restoreState()
{
    // An unmatched restore is ignored to keep the bottom state.
    if (stack.size() > 1)
        stack.pop_back();
}

void RecordingContext::setFill (const juce::FillType& f)
{
    state().fill = f;
}

void RecordingContext::setOpacity (float opacity)
{
    // This replaces the fill's alpha and does not multiply it: 0.5 followed by 0.8 gives 0.8.
    state().fill.setOpacity (opacity);
}

juce::FillType RecordingContext::currentFill() const
{
    return state().fill;
}

void RecordingContext::addFill (RecordedFill::Kind kind, juce::Rectangle<float> userBounds)
{
    endRun();
    // Forgetting the area keeps glyphs drawn after the shape from inheriting the box of an earlier
    // text.
    runBox = {};
    RecordedFill f;
    f.kind = kind;
    f.bounds = transformRect (userBounds, state().transform);
    f.fill = currentFill();
    fillLog.push_back (std::move (f));
}

void RecordingContext::fillRect (const juce::Rectangle<int>& r, bool)
{
    addFill (RecordedFill::Kind::rectangle, r.toFloat());
}

void RecordingContext::fillRect (const juce::Rectangle<float>& r)
{
    addFill (RecordedFill::Kind::rectangle, r);
}

void RecordingContext::fillRectList (const juce::RectangleList<float>& list)
{
    for (auto& r : list)
        addFill (RecordedFill::Kind::rectangle, r);
}

void RecordingContext::fillPath (const juce::Path& p, const juce::AffineTransform& t)
{
    endRun();
    runBox = {};
    RecordedFill f;
    f.kind = RecordedFill::Kind::path;
    f.path = p;
    f.path.applyTransform (t.followedBy (state().transform));
    f.bounds = f.path.getBounds();
    f.fill = currentFill();
    fillLog.push_back (std::move (f));
}

void RecordingContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    endRun();
    runBox = {};
    RecordedFill f;
    f.kind = RecordedFill::Kind::image;
    f.bounds = transformRect (image.getBounds().toFloat(), t.followedBy (state().transform));
    f.fill = currentFill();
    fillLog.push_back (std::move (f));
}

void RecordingContext::drawLine (const juce::Line<float>& l)
{
    endRun();
    runBox = {};
    RecordedFill f;
    f.kind = RecordedFill::Kind::line;
    auto& t = state().transform;
    f.line = { l.getStart().transformedBy (t), l.getEnd().transformedBy (t) };
    // A horizontal or vertical line gets bounds with zero height or width, which isEmpty() reports
    // as empty.
    f.bounds = juce::Rectangle<float> (f.line.getStart(), f.line.getEnd());
    f.fill = currentFill();
    fillLog.push_back (std::move (f));
}

void RecordingContext::setFont (const juce::Font& font)
{
    state().font = font;
}

const juce::Font& RecordingContext::getFont()
{
    return state().font;
}

//==============================================================================
const RecordingContext::GlyphInfo* RecordingContext::lookUpGlyph (const juce::Font& font, int glyph)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return nullptr;

    // Font height is not in the key, because advances are stored relative to it and one table
    // serves all sizes.
    auto key = typeface->getName() + "/" + typeface->getStyle();
    auto found = glyphTables.find (key);
    if (found == glyphTables.end())
    {
        std::map<int, GlyphInfo> table;
        juce::String candidates;
        // Space is left out; drawGlyph recovers it from the gaps between glyphs.
        for (juce::juce_wchar c = 0x21; c < 0x7f; ++c)
            candidates += juce::String::charToString (c);
        candidates += juce::String (juce::CharPointer_UTF8 ("\xc2\xb0\xc2\xb1\xc3\x97\xe2\x80\xa6\xe2\x80\x93\xe2\x88\x92"));

        for (auto c : candidates)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
            // Characters that map to several glyphs are skipped, and when two share a glyph the
            // first candidate wins.
            if (glyphs.size() == 1 && offsets.size() >= 2 && table.count (glyphs[0]) == 0)
                table[glyphs[0]] = { c, offsets[1] - offsets[0] };
        }
        found = glyphTables.emplace (key, std::move (table)).first;
    }

    auto entry = found->second.find (glyph);
    // The pointer stays valid as more tables are added, since std::map does not move its nodes.
    return entry != found->second.end() ? &entry->second : nullptr;
}

void RecordingContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    auto& s = state();
    auto& font = s.font;
    auto* info = lookUpGlyph (font, glyphNumber);

    auto full = t.followedBy (s.transform);
    auto origin = juce::Point<float>().transformedBy (full);
    // The square root of the area factor gives one uniform scale: 2 x 2 gives 2, and so does 4 x
    // 1. A pure rotation gives 1.
    auto scale = std::sqrt (std::abs (s.transform.getDeterminant()));
    auto widthScale = font.getHeight() * font.getHorizontalScale() * scale;
    auto advance = (info != nullptr ? info->advance : 0.5f) * widthScale;
    // The lower limit prevents a division by zero below when a font reports no width for a space.
    auto space = juce::jmax (0.01f, font.getStringWidthFloat (" ") * scale);
    auto character = info != nullptr ? info->character : (juce::juce_wchar) '?';

    juce::Rectangle<float> cell (origin.x, origin.y - font.getAscent() * scale, advance, font.getHeight() * scale);

    if (! runOpen)
    {
        // Colour, height and box come from the first glyph; later glyphs in the run extend just
        // the text and the ink.
        RecordedText text;
        text.box = runBox;
        text.ink = cell;
        text.colour = s.fill.colour;
        text.fontHeight = font.getHeight() * scale;
        textLog.push_back (text);
        runOpen = true;
    }
    else
    {
        auto& text = textLog.back();
        // A space is inferred from position. With a space width of 5, a gap over 2.25 counts: 10
        // gives two spaces, while 2.4 rounds to zero and is raised to one.
        if (std::abs (origin.y - runBaseline) > 0.5f)
            text.text << ' '; // next line of a fitted text
        else if (origin.x - runNextX > 0.45f * space)
            text.text << juce::String::repeatedString (" ", juce::jmax (1, juce::roundToInt ((origin.x - runNextX) / space)));
        text.ink = text.ink.getUnion (cell);
    }

    textLog.back().text << juce::String::charToString (character);
    runNextX = origin.x + advance;
    runBaseline = origin.y;
    runSpace = space;
}

bool RecordingContext::drawTextLayout (const juce::AttributedString&, const juce::Rectangle<float>& area)
{
    endRun();
    // The area must be set before returning, as the glyphs that follow take their box from it.
    runBox = transformRect (area, state().transform);
    return false; // let JUCE lay it out; its glyphs come through drawGlyph
}

void RecordingContext::endRun()
{
    // runBox is left alone here, so callers that start a new text or log a shape set it
    // themselves.
    runOpen = false;
}
} // namespace mavelo::test
