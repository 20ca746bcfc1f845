// The rack screen: one row per layer, lit with its meter when its switch is on, "OFF" when the
// switch is off, exactly 0.5 or missing.
#include "look/PaintHelpers.h"
#include "screens/RackDisplay.h"
#include "ScreenTestProcessor.h"

using namespace mavelo;
using namespace mavelo::test;

namespace
{
PluginSpec rackSpec (juce::StringArray labels)
{
    auto s = makeScreenSpec (DisplayKind::rack);
    s.meterLabels = labels;
    for (auto id : { "on1", "on2", "on3", "on5", "on6" }) // no switch for layer 4
        s.params.push_back (makeParam (id, id, "", 0, 2, 0.0f, 1.0f, 1.0f));
    return s;
}
} // namespace

TEST (RackDisplay, RowsShowTheirMeterWhenOnAndOffOtherwise)
{
    ScreenRig<RackDisplay> rig (rackSpec ({ "EQ", "COMP", "DESS", "EXCITE", "OPTO", "WIDE" }), 400, 230);
    rig.processor->setParam ("on2", 0.0f);
    rig.processor->setParam ("on3", 0.5f); // exactly 0.5 counts as off
    rig.processor->setParam ("on6", 0.7f);
    rig.processor->setDisplayValues ({ 1.5f, 2.0f, 3.0f, 4.0f, -5.26f, notANumber });
    auto& rec = rig.record();

    struct Row
    {
        const char* name;
        bool on;
        const char* value;
    };
    const Row rows[] = { { "1  EQ", true, "1.5 dB" },      { "2  COMP", false, "OFF" }, { "3  DESS", false, "OFF" },
                         { "4  EXCITE", false, "OFF" },    { "5  OPTO", true, "-5.3 dB" }, { "6  WIDE", true, "0.0 dB" } };

    // 230 high: list 198, rows 33, pills 29 high; layer i is inset 16 - 2i and sits
    // (i + 1) rows above the list bottom at 214.
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (rows[i].name);
        const float inset = 16.0f - 2.0f * (float) i;
        const juce::Rectangle<float> pill (22 + inset, 214 - 33 * (i + 1) + 2, 236 - inset - inset, 29);
        auto* name = rec.findText (rows[i].name);
        ASSERT_NE (name, nullptr);
        EXPECT_EQ (name->box, pill.reduced (14, 0));
        EXPECT_NEAR (name->ink.getX(), pill.getX() + 14, 1.0f);
        EXPECT_EQ (name->colour, rows[i].on ? juce::Colour (inkColour) : juce::Colour (0x80ffffff));

        const RecordedText* value = nullptr;
        for (auto& t : rec.texts())
            if (t.text == rows[i].value && t.box == pill.reduced (14, 0))
                value = &t;
        ASSERT_NE (value, nullptr) << rows[i].value;
        EXPECT_NEAR (value->ink.getRight(), pill.getRight() - 14, 1.0f);

        auto glows = litPills (rec, RackDisplay::layerColours()[(size_t) i]);
        EXPECT_EQ (glows.size(), rows[i].on ? 1u : 0u);
        if (rows[i].on && ! glows.empty())
        {
            EXPECT_EQ (glows[0], pill);
        }
    }
    EXPECT_EQ (rec.countText ("OFF"), 3);
}

TEST (RackDisplay, TitleNoteAndFaceDrawWithOrWithoutRows)
{
    for (auto labels : { juce::StringArray ({ "EQ", "COMP" }), juce::StringArray() })
    {
        SCOPED_TRACE (labels.size());
        ScreenRig<RackDisplay> rig (rackSpec (labels), 600, 230); // title panel from x 404, 178 wide
        auto& rec = rig.record();

        auto* title = rec.findText ("ZERO-LATENCY CHAIN");
        ASSERT_NE (title, nullptr);
        EXPECT_EQ (title->box, juce::Rectangle<float> (404, 18, 178, 22));
        EXPECT_FLOAT_EQ (title->fontHeight, 15.0f);
        auto* note = rec.findText ("Eight macros", true);
        ASSERT_NE (note, nullptr);
        EXPECT_EQ (note->box, juce::Rectangle<float> (404, 40, 178, 80));
        EXPECT_EQ (note->colour, juce::Colour (0xbfffffff));

        // The star of the face sits at (fx + 70, fy - 14) = (563, 152).
        bool star = false;
        for (auto* f : rec.fillsOfColour (juce::Colour (anchorYellow)))
            star = star || f->bounds.getCentre().getDistanceFrom ({ 563, 152 }) < 4.0f;
        EXPECT_TRUE (star);

        EXPECT_EQ (rec.hasText ("1  EQ"), labels.size() > 0);
        EXPECT_EQ (rec.hasText ("2  COMP"), labels.size() > 0);
    }
}

// A description may give a row its own unit, or none; rows it leaves out keep " dB", and the
// rows' geometry does not change.
TEST (RackDisplay, RowUnitsComeFromTheDescription)
{
    auto spec = rackSpec ({ "EQ", "COMP", "DESS", "EXCITE", "OPTO", "WIDE" });
    spec.meterUnits = { " dB", "", " %" };
    ScreenRig<RackDisplay> rig (spec, 400, 230);
    rig.processor->setDisplayValues ({ 1.5f, 0.9f, 3.0f, 4.0f, 5.0f, 6.0f });
    auto& rec = rig.record();

    const char* values[] = { "1.5 dB", "0.9", "3.0 %", "OFF", "5.0 dB", "6.0 dB" }; // row 4 has no switch
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (values[i]);
        const float inset = 16.0f - 2.0f * (float) i;
        const juce::Rectangle<float> pill (22 + inset, 214 - 33 * (i + 1) + 2, 236 - inset - inset, 29);
        const RecordedText* value = nullptr;
        for (auto& t : rec.texts())
            if (t.text == values[i] && t.box == pill.reduced (14, 0))
                value = &t;
        ASSERT_NE (value, nullptr);
        EXPECT_NEAR (value->ink.getRight(), pill.getRight() - 14, 1.0f);
    }
    EXPECT_FALSE (rec.hasText ("0.9 dB"));
}
