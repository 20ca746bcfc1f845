// The VU needle's ballistics and drawing, and the rider's history, target band and ride pill.
#include "look/PaintHelpers.h"
#include "screens/RiderDisplay.h"
#include "screens/VUDisplay.h"
#include "ScreenTestProcessor.h"

using namespace mavelo;
using namespace mavelo::test;

namespace
{
// Adds up the red, green and blue differences, so the tolerance is for the three channels together
// and not for each one. With the default of 40, channels off by 10, 10 and 20 still match, and one
// more step in any of them fails. Alpha is ignored.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Returns null when no path has the colour, so callers must check before they use the result. A
// second match is reported without stopping the test, and the last one found is returned.
// Rectangles of the same colour are skipped.
const RecordedFill* onlyPath (const RecordingContext& rec, juce::Colour colour)
{
    const RecordedFill* found = nullptr;
    for (auto* f : rec.fillsOfColour (colour))
        if (f->kind == RecordedFill::Kind::path)
        {
            EXPECT_EQ (found, nullptr) << "more than one path in " << colour.toString();
            found = f;
        }
    return found;
}
} // namespace

//==============================================================================
TEST (VUDisplay, NeedleRisesHalfTheGapAndFallsFifteenPercentPerTick)
{
    ScreenRig<VUDisplay> rig (makeScreenSpec (DisplayKind::vu));
    auto& vu = *rig.screen;
    // The needle halves its gap on each rising tick, starting from 0: 10 * 0.5^9 is 0.0195, still
    // above the 0.01 limit, and 10 * 0.5^10 is 0.0098, just below it.
    rig.processor->setDisplayValues ({ 10.0f });
    for (int t = 0; t < 9; ++t)
        vu.tick();
    EXPECT_GT (10.0f - vu.needleDb, 0.01f); // 9 ticks are not enough
    vu.tick();
    EXPECT_LT (10.0f - vu.needleDb, 0.01f); // 10 are

    rig.processor->setDisplayValues ({ 0.0f });
    int ticks = 0;
    // Falling keeps 85% of the value per tick. From about 9.99, 42 ticks leave 0.0108 and 43 leave
    // 0.0092, hence the expected count below. The cap of 1000 ends the loop if the needle ever
    // stops falling.
    while (vu.needleDb >= 0.01f && ticks < 1000)
    {
        vu.tick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 43);

    rig.processor->setDisplayValues ({ notANumber }); // reads as 0: the needle keeps falling, finite
    vu.tick();
    EXPECT_TRUE (std::isfinite (vu.needleDb));
    EXPECT_GE (vu.needleDb, 0.0f);

    // These values lie just under the largest float, so a plain float subtraction between the two
    // signs would overflow to infinity. The sign changes on each pass to force that widest gap.
    for (auto extreme : { 3.4e38f, -3.4e38f, 3.4e38f })
    {
        rig.processor->setDisplayValues ({ extreme });
        vu.tick();
        EXPECT_TRUE (std::isfinite (vu.needleDb));
    }
}

TEST (VUDisplay, NeedleIsPinnedAtBothEndsOfTheScale)
{
    // Angles are radians from the vertical, negative to the left. The scale runs backwards, with
    // 20 dB at the left end and 0 at the right, and values outside it get the angle of the nearer
    // end.
    EXPECT_FLOAT_EQ (VUDisplay::needleAngle (20.0f), -0.95f);
    EXPECT_FLOAT_EQ (VUDisplay::needleAngle (35.0f), -0.95f);
    EXPECT_FLOAT_EQ (VUDisplay::needleAngle (0.0f), 0.95f);
    EXPECT_FLOAT_EQ (VUDisplay::needleAngle (-4.0f), 0.95f);
    EXPECT_NEAR (VUDisplay::needleAngle (6.0f), 0.0f, 0.05f); // about 6 dB straight up

    // Drawn: the needle of a 400 x 240 screen pivots at (134, 247.2) with length 201.4.
    auto needleBounds = [] (float db) {
        // Each call builds its own rig and returns the bounds by value, because the recorded fill
        // belongs to that rig and goes away with it. A missing needle gives an empty rectangle;
        // the position checks below would catch that, though the two equality checks alone would
        // not.
        ScreenRig<VUDisplay> rig (makeScreenSpec (DisplayKind::vu));
        rig.screen->needleDb = db;
        auto* needle = onlyPath (rig.record(), juce::Colour (highlightPink));
        return needle != nullptr ? needle->bounds : juce::Rectangle<float>();
    };
    EXPECT_EQ (needleBounds (30.0f), needleBounds (20.0f));
    EXPECT_EQ (needleBounds (-5.0f), needleBounds (0.0f));
    // The tip comes out at x = 134 - 163.8 = -29.8, left of the screen, so this compares the
    // recorded path before any clipping. At 0 dB the tip is at about (297.8, 130.0).
    EXPECT_NEAR (needleBounds (20.0f).getX(), 134.0f + 201.4f * std::sin (-0.95f), 2.0f);
    EXPECT_NEAR (needleBounds (0.0f).getRight(), 134.0f + 201.4f * std::sin (0.95f), 2.0f);
    EXPECT_NEAR (needleBounds (0.0f).getY(), 247.2f - 201.4f * std::cos (0.95f), 2.0f);
}

TEST (VUDisplay, RenderedNeedleIsClippedToTheFace)
{
    ScreenRig<VUDisplay> rig (makeScreenSpec (DisplayKind::vu));
    const juce::Colour pink (highlightPink);
    // Gives the pixel at distance r from the pivot along the 0 dB needle. For r = 106 that is
    // (220, 185).
    auto along = [] (float r) { return juce::Point<int> ((int) (134.0f + r * std::sin (0.95f)), (int) (247.2f - r * std::cos (0.95f))); };

    rig.screen->needleDb = 0.0f; // to the right end
    auto image = rig.render();
    auto inside = along (106.0f), below = along (10.6f); // on the face / under it, past the hub
    EXPECT_TRUE (nearColour (image.getPixelAt (inside.x, inside.y), pink));
    EXPECT_FALSE (nearColour (image.getPixelAt (below.x, below.y), pink, 120));

    rig.screen->needleDb = 20.0f; // to the left end: the same spot shows the cream face
    // The image holds the needle as it stood when rendered, so a changed level needs a new render
    // before its pixels can be compared.
    image = rig.render();
    EXPECT_TRUE (nearColour (image.getPixelAt (inside.x, inside.y), juce::Colour (0xffffe6a8), 60));
}

TEST (VUDisplay, ScaleCaptionAndOneReadoutRowPerLabel)
{
    auto spec = makeScreenSpec (DisplayKind::vu);
    spec.meterLabels = { "GR", "IN", "OUT" };
    ScreenRig<VUDisplay> rig (spec);
    // Values pair with labels by index. -12.26 checks rounding to one decimal, and the last value
    // checks that a reading that is not a number is shown as 0.0.
    rig.processor->setDisplayValues ({ 2.5f, -12.26f, notANumber });
    auto& rec = rig.record();

    for (auto v : { 20, 10, 7, 5, 3, 2, 1, 0 })
    {
        auto* t = rec.findText (juce::String (v));
        ASSERT_NE (t, nullptr) << v;
        EXPECT_EQ (t->colour, v <= 3 ? juce::Colour (warningRed) : juce::Colour (0xff000000)) << v;
    }
    EXPECT_TRUE (rec.hasText ("GAIN REDUCTION"));

    // Panel x 274, width 108: a 16 high caption and the value below it in each row of 44.
    const char* values[] = { "2.5 dB", "-12.3 dB", "0.0 dB" };
    for (int i = 0; i < 3; ++i)
    {
        auto* label = rec.findText (spec.meterLabels[i]);
        auto* value = rec.findText (values[i]);
        ASSERT_NE (label, nullptr);
        ASSERT_NE (value, nullptr) << values[i];
        EXPECT_EQ (label->box, juce::Rectangle<float> (274, 18 + 44 * i, 108, 16));
        EXPECT_EQ (label->colour, juce::Colour (0xb2ffffff));
        EXPECT_EQ (value->box, juce::Rectangle<float> (274, 34 + 44 * i, 108, 28));
        EXPECT_FLOAT_EQ (value->fontHeight, 22.0f);
    }
}

//==============================================================================
namespace
{
// A 400 x 240 rider: graph from x 14, width 262, bottom 226, caption 14; levels map
// 0 dB to 28 and -60 dB to 226.
float yH (float v) { return 226.0f - (juce::jlimit (-60.0f, 0.0f, v) + 60.0f) / 60.0f * 198.0f; }

// Ready-made rider whose parameters differ from the defaults in its description, so a screen that
// drew the defaults of -20 and 3 would fail the target line and band checks.
struct RiderRig : ScreenRig<RiderDisplay>
{
    RiderRig() : ScreenRig (riderSpec())
    {
        processor->setParam ("target", -18.0f);
        processor->setParam ("range", 6.0f);
    }
    // Static because it runs as an argument to the base constructor, before the rig itself exists.
    static PluginSpec riderSpec()
    {
        auto s = makeScreenSpec (DisplayKind::rider);
        s.params = { makeParam ("target", "Target", "dB", 0, 1, -40.0f, 0.0f, -20.0f),
                     makeParam ("range", "Range", "dB", 0, 1, 0.0f, 12.0f, 3.0f) };
        return s;
    }
    // The ride comes first in the display values and the level second. Each tick adds one history
    // frame, so repeating it fills the history with the same pair.
    void tickWith (float ride, float level, int times = 1)
    {
        processor->setDisplayValues ({ ride, level });
        for (int i = 0; i < times; ++i)
            screen->tick();
    }
};
} // namespace

TEST (RiderDisplay, HistoryKeepsTheLast240FramesOldestFirst)
{
    RiderRig rig;
    auto& rider = *rig.screen;
    for (int k = 0; k < 12; ++k)
        rig.tickWith (0.5f * (float) k, -1.0f - (float) k);
    EXPECT_EQ (rider.writeIndex, 12);
    for (int i = 0; i < 240; ++i)
    {
        // The write index names the next slot to be overwritten, which is also the oldest one, so
        // counting from it goes forward in time. With the index at 12, i = 0 reads slot 12 and i =
        // 228 wraps to slot 0.
        auto& e = rider.history[(size_t) ((rider.writeIndex + i) % 240)];
        const int k = i - 228; // 228 untouched entries, then the 12 new ones
        EXPECT_FLOAT_EQ (e.level, k < 0 ? 0.0f : -1.0f - (float) k) << i;
        EXPECT_FLOAT_EQ (e.ride, k < 0 ? 0.0f : 0.5f * (float) k) << i;
    }

    // The traces start at 0 dB on the left and end with the newest level on the right.
    auto* trace = onlyPath (rig.record(), juce::Colour (0x59ffffff));
    ASSERT_NE (trace, nullptr);
    EXPECT_NEAR (trace->bounds.getX(), 14.0f, 1.0f);
    EXPECT_NEAR (trace->bounds.getRight(), 276.0f, 1.0f);
    EXPECT_NEAR (trace->bounds.getY(), yH (0.0f), 1.0f);
    // -12 dB lies at 226 - 48 / 60 * 198 = 67.6, and 0 dB at 28.
    EXPECT_NEAR (trace->bounds.getBottom(), yH (-12.0f), 2.0f);

    for (int k = 0; k < 238; ++k) // 250 ticks in all: the write position wraps
        rig.tickWith (0.0f, -100.0f);
    // 250 % 240 is 10: ticks 241 to 250 have replaced slots 0 to 9, so slot 10 still holds the
    // 11th tick with its level of -1 - 10 = -11.
    EXPECT_EQ (rider.writeIndex, 10);
    EXPECT_FLOAT_EQ (rider.history[10].level, -11.0f); // the oldest left: the 11th tick
}

TEST (RiderDisplay, LevelOnTargetIsDrawnOnTheTargetLine)
{
    RiderRig rig;
    // Filling all 240 frames makes the traces flat, so the centre of their bounds is the level
    // itself. Any frame left at 0 dB would stretch the bounds upwards.
    rig.tickWith (0.0f, -18.0f, 240);
    auto& rec = rig.record();

    const juce::Colour p2 (testColours[2]), p3 (testColours[3]);
    auto lines = rec.fillsOfColour (p3);
    const RecordedFill* targetLine = nullptr;
    // The ride pill is lit in this colour too, so the search takes rectangle fills and keeps the
    // last one.
    for (auto* f : lines)
        if (f->kind == RecordedFill::Kind::rectangle)
            targetLine = f;
    ASSERT_NE (targetLine, nullptr);
    // -18 dB maps to 87.4, which is cut to a whole pixel: the line covers y 87 to 88.
    EXPECT_EQ (targetLine->bounds, juce::Rectangle<float> (14, std::trunc (yH (-18.0f)), 262, 1));

    auto* level = onlyPath (rec, juce::Colour (0x59ffffff));
    auto* ridden = onlyPath (rec, p2);
    ASSERT_NE (level, nullptr);
    ASSERT_NE (ridden, nullptr);
    EXPECT_NEAR (level->bounds.getCentreY(), targetLine->bounds.getCentreY(), 1.0f);
    EXPECT_NEAR (ridden->bounds.getCentreY(), targetLine->bounds.getCentreY(), 1.0f);

    // The target band spans target +- range on the same scale.
    auto bands = rec.fillsOfColour (p2.withAlpha ((juce::uint8) 0x2e));
    ASSERT_EQ (bands.size(), 1u);
    // The range of 6 dB around -18 gives -12 and -24 dB, that is y from 67.6 to 107.2.
    EXPECT_NEAR (bands[0]->bounds.getY(), yH (-12.0f), 1e-3f);
    EXPECT_NEAR (bands[0]->bounds.getBottom(), yH (-24.0f), 1e-3f);
    EXPECT_FLOAT_EQ (bands[0]->bounds.getWidth(), 262.0f);

    auto* caption = rec.findText ("TARGET -18.0 dB");
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->box, juce::Rectangle<float> (14, 14, 262, 14));
    EXPECT_EQ (caption->colour, p3);
    EXPECT_NEAR (caption->ink.getRight(), 276.0f, 1.0f);
}

TEST (RiderDisplay, LevelsBelowTheScaleLieOnTheBottomEdge)
{
    RiderRig rig;
    rig.tickWith (0.0f, -100.0f, 240);
    auto* level = onlyPath (rig.record(), juce::Colour (0x59ffffff));
    ASSERT_NE (level, nullptr);
    EXPECT_NEAR (level->bounds.getCentreY(), 226.0f, 0.5f);
}

TEST (RiderDisplay, RidePillTravelsTheTrackAndIsPinnedAtItsEnds)
{
    // Track from 29, 182 long, in the column from x 296 (width 90).
    struct Case
    {
        float ride;
        float centreY;
        const char* text;
    };
    // The pill moves 91 pixels for 12 dB from the middle at 120, so -6 dB gives 120 + 45.5 =
    // 165.5. Beyond 12 dB the pill stops, but the text still shows the true ride.
    const Case cases[] = { { 20.0f, 29.0f, "+20.0" },  { 12.0f, 29.0f, "+12.0" }, { 0.0f, 120.0f, "+0.0" },
                           { -6.0f, 165.5f, "-6.0" }, { -20.0f, 211.0f, "-20.0" }, { notANumber, 120.0f, "+0.0" } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        RiderRig rig;
        // No tick is needed, as the pill follows the current display value and not the history.
        rig.processor->setDisplayValues ({ c.ride });
        auto& rec = rig.record();
        auto pills = litPills (rec, juce::Colour (testColours[3]));
        ASSERT_EQ (pills.size(), 1u);
        EXPECT_EQ (pills[0], juce::Rectangle<float> (311, c.centreY - 13, 60, 26));
        auto* t = rec.findText (c.text);
        ASSERT_NE (t, nullptr);
        EXPECT_NEAR (t->ink.getCentreX(), 341.0f, 1.0f);
        auto* ride = rec.findText ("RIDE");
        ASSERT_NE (ride, nullptr);
        EXPECT_EQ (ride->box, juce::Rectangle<float> (296, 212, 90, 14));
    }
}
