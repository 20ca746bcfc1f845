// The layout plan and the exact placement of every board rectangle.
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "board/BoardLayout.h"

namespace mavelo::test
{
namespace
{
using R = juce::Rectangle<int>;

ParamSpec knob (int group) { return makeParam ("k", "Drive", "%", group, 0, 0.0f, 100.0f, 0.0f); }
ParamSpec fader (int group) { return makeParam ("f", "Output", "dB", group, 1, -24.0f, 24.0f, 0.0f); }

// A PluginSpec whose group i holds knobs[i] knob parameters and faders[i] fader parameters.
PluginSpec specOf (std::vector<int> knobs, std::vector<int> faders)
{
    PluginSpec s;
    for (size_t g = 0; g < knobs.size(); ++g)
    {
        s.groups.add ("G" + juce::String ((int) g));
        for (int i = 0; i < knobs[g]; ++i)
            s.params.push_back (knob ((int) g));
        for (int i = 0; i < faders[g]; ++i)
            s.params.push_back (fader ((int) g));
    }
    return s;
}
} // namespace

TEST (BoardLayout, FaderRuleIsExactDbAndName)
{
    struct Case { const char* name; const char* unit; bool choice; bool isFader; };
    const Case cases[] = {
        { "Gain", "dB", false, true },    { "Output", "dB", false, true }, { "Level", "dB", false, true },
        { "gain", "dB", false, false },   { "Gain", "%", false, false },   { "Gain", "db", false, false },
        { "Output", "", false, false },   { "Drive", "dB", false, false }, { "Level", "dB", true, false },
    };
    for (const auto& c : cases)
    {
        auto p = c.choice ? makeChoiceParam ("x", c.name, { "A", "B" }, 0, 0)
                          : makeParam ("x", c.name, c.unit, 0, 1, -12.0f, 12.0f, 0.0f);
        if (c.choice)
            p.unit = c.unit;
        EXPECT_EQ (isFaderParam (p), c.isFader) << c.name << " in '" << c.unit << "' choice " << c.choice;
    }
}

TEST (BoardLayout, RowsAreTheFewestThatFit1280)
{
    // Board widths always end in 8, so 1278 is the widest that fits one row and 1288 the
    // narrowest that does not.
    struct Case { std::vector<int> knobs, faders; int rows, width; std::vector<int> columns; };
    const Case cases[] = {
        { { 4, 3, 1 }, { 0, 0, 1 }, 1, 708, { 4, 3, 1 } },  // the example board
        { { 3 }, { 17 }, 1, 1278, { 3 } },
        { { 4 }, { 16 }, 2, 1148, { 2 } },                   // 1288 at one row
        { { 34 }, { 0 }, 2, 1238, { 17 } },
        { { 36 }, { 0 }, 3, 888, { 12 } },                   // 1308 at two rows
        { { 60 }, { 0 }, 3, 1448, { 20 } },                  // wider than 1280 even at three rows
        { { 5, 2, 0 }, { 0, 0, 9 }, 1, 1118, { 5, 2, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto L = computeBoardLayout (specOf (c.knobs, c.faders));
        EXPECT_EQ (L.rows, c.rows) << "width " << c.width;
        EXPECT_EQ (L.width, c.width);
        EXPECT_EQ (L.columns, c.columns);
        EXPECT_EQ (L.knobCount, c.knobs);
        EXPECT_EQ (L.faderCount, c.faders);
    }
}

TEST (BoardLayout, GroupsAreClampedAndAtLeastOne)
{
    PluginSpec s = specOf ({ 1, 1, 1 }, { 0, 0, 0 });
    s.params.push_back (knob (-1));
    s.params.push_back (fader (7));
    const auto L = computeBoardLayout (s);
    EXPECT_EQ (L.knobCount, (std::vector<int> { 2, 1, 1 }));
    EXPECT_EQ (L.faderCount, (std::vector<int> { 0, 0, 1 }));

    PluginSpec bare; // no captions: one group holds everything
    bare.params = { knob (0), knob (2), fader (1), makeChoiceParam ("c", "Mode", { "A", "B" }, 0, 4) };
    const auto one = computeBoardLayout (bare);
    EXPECT_EQ (one.knobCount, (std::vector<int> { 3 }));
    EXPECT_EQ (one.faderCount, (std::vector<int> { 1 }));
    EXPECT_EQ (one.width, 28 + 12 + 70 * 3 + 60 + 8);
}

TEST (BoardLayout, BoardSizeFollowsRows)
{
    BoardLayout L;
    for (auto [rows, width, w, h] : { std::array<int, 4> { 1, 708, 980, 650 }, { 2, 1148, 1148, 700 },
                                      { 3, 1448, 1448, 780 }, { 3, 888, 980, 780 } })
    {
        L.rows = rows;
        L.width = width;
        EXPECT_EQ (boardWidthFor (L), w);
        EXPECT_EQ (boardHeightFor (L), h);
    }
}

TEST (BoardPlacement, ExampleBoardIsPlacedExactly)
{
    const auto& spec = exampleSpec();
    const auto L = computeBoardLayout (spec);
    ASSERT_EQ (boardWidthFor (L), 980);
    ASSERT_EQ (boardHeightFor (L), 650);

    const auto p = computeBoardPlacement (spec, 980, 650);
    const int presetX[] = { 93, 217, 341, 465, 589, 713, 837 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (p.presetButtons[(size_t) i], R (presetX[i], 96, 118, 28)) << i;

    EXPECT_EQ (p.sprinkleButton, R (560, 12, 160, 48));
    EXPECT_EQ (p.screenPanel, R (20, 134, 940, 230));
    EXPECT_EQ (p.inMeterArea, R (34, 160, 34, 182));
    EXPECT_EQ (p.outMeterArea, R (912, 160, 34, 182));
    EXPECT_EQ (p.screen, R (80, 146, 820, 206));
    EXPECT_EQ (p.groupAreas, (std::vector<R> { R (20, 386, 413, 230), R (445, 386, 310, 230), R (767, 386, 192, 230) }));

    ASSERT_EQ (p.controls.size(), spec.params.size());
    for (int k = 0; k < 4; ++k) // group 0: four knob cells 101 wide
    {
        EXPECT_EQ (p.controls[(size_t) k].label, R (24 + 101 * k, 400, 101, 16)) << k;
        EXPECT_EQ (p.controls[(size_t) k].control, R (24 + 101 * k, 416, 101, 186)) << k;
    }
    EXPECT_EQ (p.controls[4].control, R (449, 416, 100, 186));   // group 1, first knob
    EXPECT_EQ (p.controls[5].control, R (549, 416, 100, 186));
    EXPECT_EQ (p.controls[6].label, R (649, 400, 100, 16));      // the choice: third cell
    EXPECT_EQ (p.controls[6].control, R (657, 494, 84, 30));
    EXPECT_EQ (p.controls[7].control, R (771, 416, 99, 186));    // knobArea 99
    EXPECT_EQ (p.controls[8].label, R (870, 400, 85, 16));       // faderArea 85
    EXPECT_EQ (p.controls[8].control, R (877, 416, 70, 186));
}

TEST (BoardPlacement, KnobRowsCentreInTallerBoards)
{
    // Group 0 needs 3 rows (7 knobs over 3 columns); group 1 only one; group 2 a fader only.
    PluginSpec s = specOf ({ 40, 2, 0 }, { 0, 0, 1 });
    const auto L = computeBoardLayout (s);
    ASSERT_EQ (L.rows, 3);
    const int W = boardWidthFor (L), H = boardHeightFor (L);
    const auto p = computeBoardPlacement (s, W, H);

    const auto& g1 = p.groupAreas[1];
    const int avail = g1.getHeight() - 28, rh = avail / 3;
    const auto& firstOfGroup1 = p.controls[40];
    EXPECT_EQ (L.columns[1], 1);
    EXPECT_EQ (firstOfGroup1.label.getY(), g1.getY() + 14 + rh / 2); // 2 of 3 rows used: half a row down
    EXPECT_EQ (p.controls[41].label.getY(), g1.getY() + 14 + rh + rh / 2);

    const auto& g0 = p.groupAreas[0];
    EXPECT_EQ (p.controls[0].label.getY(), g0.getY() + 14);           // all rows used: at the top
    EXPECT_EQ (p.controls[14].label.getY(), g0.getY() + 14 + rh);     // 14 columns: second row

    const auto& g2 = p.groupAreas[2]; // fader only: knobArea 0, fader spans the inner height
    EXPECT_EQ (p.controls[42].label, R (g2.getX() + 4, g2.getY() + 14, g2.getWidth() - 8, 16));
    EXPECT_EQ (p.controls[42].control.getHeight(), avail - 16);

    // A single filled row on a 3-row board sits one row height below the top.
    PluginSpec t = specOf ({ 60, 1 }, { 0, 0 });
    const auto Lt = computeBoardLayout (t);
    ASSERT_EQ (Lt.rows, 3);
    const auto pt = computeBoardPlacement (t, boardWidthFor (Lt), boardHeightFor (Lt));
    const auto& a = pt.groupAreas[1];
    EXPECT_EQ (pt.controls[60].label.getY(), a.getY() + 14 + (a.getHeight() - 28) / 3);
}

TEST (BoardPlacement, MetersHugThePanelEdges)
{
    for (int W : { 980, 1148, 1448 })
    {
        const auto p = computeBoardPlacement (exampleSpec(), W, 650);
        EXPECT_EQ (p.inMeterArea, R (34, 160, 34, 182));
        EXPECT_EQ (p.outMeterArea, R (W - 68, 160, 34, 182));
        EXPECT_EQ (p.screen, R (80, 146, W - 160, 206));
        EXPECT_LE (p.groupAreas.back().getRight(), W - 20);
        EXPECT_GE (p.groupAreas.back().getRight(), W - 20 - 3); // truncation loses at most a pixel per group
    }
}
} // namespace mavelo::test
