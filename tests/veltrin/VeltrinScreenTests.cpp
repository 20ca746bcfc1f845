// Veltrin's board shows the curve screen: the response steps, one meter bar per band between
// the crossover markers and the four captions with the published values.
#include <gtest/gtest.h>

#include "AudioMeasure.h"
#include "RecordingContext.h"
#include "VeltrinRig.h"
#include "screens/CurveDisplay.h"

#include <memory>

using mavelo::test::VeltrinRig;
namespace measure = mavelo::measure;

namespace
{
mavelo::CurveDisplay* findCurveScreen (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* screen = dynamic_cast<mavelo::CurveDisplay*> (child))
            return screen;
        if (auto* inner = findCurveScreen (*child))
            return inner;
    }
    return nullptr;
}

std::vector<const mavelo::test::RecordedFill*> meterBars (const mavelo::test::RecordingContext& rec)
{
    std::vector<const mavelo::test::RecordedFill*> bars;
    for (auto* f : rec.fillsOfColour (juce::Colour (0xff1b6b2au).withAlpha ((juce::uint8) 0x59)))
        if (f->kind == mavelo::test::RecordedFill::Kind::rectangle)
            bars.push_back (f);
    return bars;
}
} // namespace

TEST (VeltrinScreen, BoardShowsTheCurveScreenWithBandMeters)
{
    for (float range : { -6.0f, 6.0f })
    {
        VeltrinRig rig;
        rig.set ("rg1", range);
        rig.prepare (48000.0);
        rig.run (measure::dc (measure::fromDb (-4.0), 48000)); // band 1 changes by 5.19 dB

        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.v.createEditor());
        ASSERT_NE (editor, nullptr);
        auto* screen = findCurveScreen (*editor);
        ASSERT_NE (screen, nullptr) << "the curve screen";

        mavelo::test::RecordingContext rec;
        rec.record (*screen);
        SCOPED_TRACE ("range " + juce::String (range));
        EXPECT_TRUE (rec.hasText (range < 0 ? "LOW  5.2" : "LOW  -5.2"));
        for (const char* caption : { "LO-MID  0.0", "HI-MID  0.0", "HIGH  0.0" })
            EXPECT_TRUE (rec.hasText (caption)) << caption;

        // A cut hangs as a bar over band 1 only; a lift reads negative and draws no bar.
        const auto bars = meterBars (rec);
        if (range < 0)
        {
            ASSERT_EQ (bars.size(), 1u);
            EXPECT_GT (bars[0]->bounds.getHeight(), 0.0f);
        }
        else
            EXPECT_TRUE (bars.empty());
    }
}
