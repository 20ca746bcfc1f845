// The vectorscope: dot positions and order from the rings, the correlation bar and readout.
#include "look/PaintHelpers.h"
#include "screens/ScopeDisplay.h"
#include "ScreenTestProcessor.h"

using namespace mavelo;
using namespace mavelo::test;

namespace
{
// A 400 x 240 scope: side d = 200, top 20, centre (130, 120), dot scale 90.
constexpr float cx = 130.0f, cy = 120.0f, s = 90.0f;

// Picks out the dots by their exact size of 2 x 2 and keeps them in painting order. The pointers
// refer to the recording's own list, so they must not be used after it is cleared or recorded
// again.
std::vector<const RecordedFill*> dots (const RecordingContext& rec)
{
    std::vector<const RecordedFill*> result;
    for (auto& f : rec.fills())
        if (f.kind == RecordedFill::Kind::rectangle && f.bounds.getWidth() == 2.0f && f.bounds.getHeight() == 2.0f)
            result.push_back (&f);
    return result;
}

// Turns a stereo pair into the top left corner of its dot, not its centre. The difference r - l
// moves it sideways and the sum moves it up: (0.5, 0.5) gives x = 130 and y = 120 - 63.6 = 56.4.
juce::Point<float> expectedDot (float l, float r)
{
    return { cx + s * 0.7071f * (r - l), cy - s * 0.7071f * (l + r) };
}
} // namespace

TEST (ScopeDisplay, DrawsTheNewestSamplesOldestFirstOnTheirAxes)
{
    struct Case
    {
        const char* name;
        float left, right; // gains of the ramp on each side
        int axisSign;      // dy = axisSign * dx: 0 for the vertical M axis
    };
    const Case cases[] = { { "mono", 1.0f, 1.0f, 0 }, { "left only", 1.0f, 0.0f, 1 }, { "right only", 0.0f, 1.0f, -1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope));
        // Starting 300 slots before the end of the ring puts 300 samples there and the other 724
        // at its beginning, so reading them in order has to cross the wrap.
        rig.processor->scopeWrite = MaveloProcessor::scopeSize - 300; // the newest 1024 wrap around
        // The ramp rises at every step, up to 0.9, so each sample has a place of its own. Even
        // with one silent side, neighbours are about 0.056 pixels apart, far more than the
        // tolerance, so a swapped or shifted order fails.
        auto ramp = [] (int k) { return 0.9f * (float) (k + 1) / 1024.0f; };
        rig.processor->pushSamples (1024, [&] (int k) { return std::pair (c.left * ramp (k), c.right * ramp (k)); });

        auto d = dots (rig.record());
        ASSERT_EQ (d.size(), 1024u);
        for (int i = 0; i < 1024; ++i)
        {
            auto expected = expectedDot (c.left * ramp (i), c.right * ramp (i));
            auto p = d[(size_t) i]->bounds.getPosition();
            ASSERT_NEAR (p.x, expected.x, 1e-3f) << i;
            ASSERT_NEAR (p.y, expected.y, 1e-3f) << i;
            // Checks the axis independently of the position formula. A left-only signal moves left
            // and up by equal amounts, so dy = dx; a right-only one moves right and up, so dy =
            // -dx.
            if (c.axisSign == 0)
                ASSERT_NEAR (p.x, cx, 1e-3f);
            else
                ASSERT_NEAR (p.y - cy, (float) c.axisSign * (p.x - cx), 1e-3f);

            auto colour = d[(size_t) i]->colour();
            // Dots 0, 3, 6 and so on take one colour and the rest the other, counted from the
            // oldest dot drawn.
            auto base = juce::Colour (i % 3 == 0 ? testColours[3] : testColours[2]);
            ASSERT_EQ (colour.withAlpha (1.0f), base) << i;
            // Newer dots are more opaque: 0.25 for the oldest, 0.55 at i = 512 and just under 0.85
            // for the newest. The tolerance is one step of an 8-bit alpha.
            ASSERT_NEAR (colour.getFloatAlpha(), 0.25f + 0.6f * i / 1024.0f, 1.0f / 255.0f) << i;
        }
        EXPECT_LT (d.front()->bounds.getY(), cy); // positive samples rise above the centre
    }
}

TEST (ScopeDisplay, UnwrittenAndNonFiniteSamplesSitAtTheCentre)
{
    ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope));
    rig.processor->pushSamples (100, [] (int k) { return k == 50 ? std::pair (notANumber, notANumber) : std::pair (0.5f, 0.5f); });

    auto d = dots (rig.record());
    ASSERT_EQ (d.size(), 1024u);
    for (int i = 0; i < 1024; ++i)
    {
        // Only the last 100 dots come from pushed samples, so dots 0 to 923 show unwritten slots.
        // The sample that is not a number, k = 50, is dot 974.
        const bool atCentre = i < 924 || i == 924 + 50;
        auto expected = atCentre ? juce::Point (cx, cy) : expectedDot (0.5f, 0.5f);
        ASSERT_EQ (d[(size_t) i]->bounds.getPosition(), expected) << i;
    }
}

TEST (ScopeDisplay, LoudSamplesLandWhereTheyFallOrOffTheScreen)
{
    // 1000 x 200: side d = 160, centre (110, 100), dot scale 72; the readout leaves room on the right.
    ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope), 1000, 200);
    // In turn: 415.5 across, on the screen; 1026.4 across, just past its right edge; a pair whose
    // difference overflows a float; and a mono pair far above the top.
    const std::pair<float, float> samples[] = { { -3.0f, 3.0f }, { -9.0f, 9.0f }, { 3e38f, -3e38f }, { 9.0f, 9.0f } };
    rig.processor->pushSamples (1024, [&] (int k) { return samples[k % 4]; });

    auto d = dots (rig.record());
    ASSERT_EQ (d.size(), 1024u);
    const juce::Rectangle<float> screen (0, 0, 1000, 200);
    for (int i = 0; i < 1024; ++i)
    {
        auto bounds = d[(size_t) i]->bounds;
        // An infinite or undefined position could pass the check for lying off the screen, so
        // finite bounds are required first.
        ASSERT_TRUE (finiteRect (bounds)) << i;
        if (i % 4 == 0) // 3 units to the right: on the screen, where the samples put it
        {
            ASSERT_NEAR (bounds.getX(), 110.0f + 72.0f * 0.7071f * 6.0f, 1e-3f) << i;
            ASSERT_NEAR (bounds.getY(), 100.0f, 1e-3f) << i;
        }
        else // 9 units and more: beyond the screen's edge, not drawn short of it
        {
            ASSERT_FALSE (bounds.intersects (screen)) << i << " " << bounds.toString();
        }
    }
}

TEST (ScopeDisplay, RenderedDotsLieOnTheMonoAxis)
{
    ScreenRig<ScopeDisplay> silent (makeScreenSpec (DisplayKind::scope));
    ScreenRig<ScopeDisplay> mono (makeScreenSpec (DisplayKind::scope));
    mono.processor->pushSamples (1024, [] (int) { return std::pair (0.5f, 0.5f); });
    // The silent scope serves as the reference: its dots all sit at the centre, so a pixel that
    // differs between the images was changed by the mono signal.
    auto quiet = silent.render(), loud = mono.render();

    const auto dot = expectedDot (0.5f, 0.5f);
    EXPECT_NE (loud.getPixelAt ((int) dot.x, (int) dot.y), quiet.getPixelAt ((int) dot.x, (int) dot.y));
    // 40 pixels to the side of the mono axis nothing may have changed.
    EXPECT_EQ (loud.getPixelAt ((int) dot.x + 40, (int) dot.y), quiet.getPixelAt ((int) dot.x + 40, (int) dot.y));
}

TEST (ScopeDisplay, CorrelationBarAndReadout)
{
    // Panel: x 260, width 124, centre 322; the bar row is (260, 36, 124, 22).
    struct Case
    {
        float correlation;
        juce::Rectangle<float> bar;
        juce::uint32 colour;
        const char* text;
    };
    // The bar is 62 * |correlation| + 4 wide, 62 being half the panel: 0.25 gives 15.5 + 4 = 19.5.
    // Negative values start that far left of the centre and turn the bar red.
    const Case cases[] = {
        { 1.0f, { 322, 36, 66, 22 }, testColours[2], "1.00" },       // centre to 4 past the right edge
        { -1.0f, { 260, 36, 66, 22 }, warningRed, "-1.00" },         // left edge to 4 past the centre
        { 0.0f, { 322, 36, 4, 22 }, testColours[2], "0.00" },        // a stub at the centre
        { notANumber, { 322, 36, 4, 22 }, testColours[2], "0.00" },         // unusable values read as 0
        { 0.25f, { 322, 36, 19.5f, 22 }, testColours[2], "0.25" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope));
        rig.processor->setDisplayValues ({ c.correlation });
        auto& rec = rig.record();

        auto pills = litPills (rec, juce::Colour (c.colour));
        ASSERT_EQ (pills.size(), 1u);
        EXPECT_EQ (pills[0], c.bar);

        auto* value = rec.findText (c.text);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->box, juce::Rectangle<float> (260, 58, 124, 16));
        EXPECT_NEAR (value->ink.getCentreX(), 322.0f, 1.0f);
    }
}

TEST (ScopeDisplay, ReadoutTextsAndLetters)
{
    ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope));
    auto& rec = rig.record();

    struct Expect
    {
        const char* text;
        juce::Rectangle<float> box;
        juce::uint32 colour;
    };
    // M is centred over the scope at x 130, and L and R 100 pixels, half a side, to either side of
    // it at 30 and 230.
    const Expect expected[] = {
        { "M", { 120, 7, 20, 14 }, 0x80ffffff },
        { "L", { 20, 13, 20, 14 }, 0x80ffffff },
        { "R", { 220, 13, 20, 14 }, 0x80ffffff },
        { "CORRELATION", { 260, 16, 124, 20 }, 0xffffffff },
        { "-1", { 260, 58, 124, 16 }, 0xffffffff },
        { "+1", { 260, 42, 124, 16 }, 0xffffffff },
    };
    for (auto& e : expected)
    {
        auto* t = rec.findText (e.text);
        ASSERT_NE (t, nullptr) << e.text;
        EXPECT_EQ (t->box, e.box) << e.text;
        EXPECT_EQ (t->colour, juce::Colour (e.colour)) << e.text;
    }
    // The label is aligned to the right edge of the panel, 260 + 124 = 384.
    EXPECT_NEAR (rec.findText ("+1")->ink.getRight(), 384.0f, 1.0f);

    auto* note = rec.findText ("Lows stay mono", true);
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->box, juce::Rectangle<float> (260, 88, 124, 136));
    EXPECT_EQ (note->colour, juce::Colour (0xb2ffffff));
    // Checking the end of the text shows that it was not cut short with an ellipsis.
    EXPECT_TRUE (note->text.endsWith ("untouched.")); // all of it fits in four lines or fewer
}

TEST (ScopeDisplay, NarrowScreenHasNoReadout)
{
    // Width exceeds height by 36: the panel has width 0.
    ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope), 236, 200);
    // Full correlation gives the longest bar, so a width of just the fixed 4 pixels below proves
    // that the panel adds nothing: 62 * 1 becomes 0 * 1.
    rig.processor->setDisplayValues ({ 1.0f });
    auto& rec = rig.record();
    EXPECT_FALSE (rec.hasText ("CORRELATION"));
    EXPECT_FALSE (rec.hasText ("1.00"));
    EXPECT_FALSE (rec.hasText ("Lows", true));
    EXPECT_TRUE (rec.hasText ("M"));
    auto pills = litPills (rec, juce::Colour (testColours[2]));
    ASSERT_EQ (pills.size(), 1u);
    EXPECT_FLOAT_EQ (pills[0].getWidth(), 4.0f);
}

TEST (ScopeDisplay, ScopeSmallerThanItsMarginsDrawsOnlyTheBackground)
{
    // The first size is tight in both directions, the second in width and the third in height, so
    // each limit is tried by itself as well.
    for (auto size : { juce::Point (40, 40), juce::Point (30, 200), juce::Point (300, 25) })
    {
        SCOPED_TRACE (size.toString());
        ScreenRig<ScopeDisplay> rig (makeScreenSpec (DisplayKind::scope), size.x, size.y);
        rig.processor->pushSamples (1024, [] (int) { return std::pair (0.5f, -0.5f); });
        auto& rec = rig.record();
        // Even an unwritten ring gives 1024 dots on a normal screen, so an empty list means the
        // scope was skipped altogether.
        EXPECT_TRUE (dots (rec).empty());
        EXPECT_TRUE (rec.texts().empty());
    }
}
