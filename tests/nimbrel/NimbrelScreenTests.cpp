// Nimbrel's board: the rack screen, one row per layer with its meter while its switch is on;
// the harmonic-level and correlation rows carry no unit.
#include "Nimbrel.h"
#include "RecordingContext.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "screens/RackDisplay.h"

#include <gtest/gtest.h>

// Runs a two-tone stereo signal through the plugin with the third layer switched off, then records
// what the rack screen draws and compares its texts with the published meter values. The audio has
// to be processed before the screen is recorded, because the expected texts are read from
// displayValues afterwards and nothing may change them in between.
TEST (NimbrelBoard, RackRowsShowTheMetersAndNoDecibelsOnRowsFourAndSix)
{
    mavelo::Nimbrel plugin;
    plugin.apvts.getParameter ("on3")->setValueNotifyingHost (0.0f);
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> programme (2, 4800);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
            programme.setSample (c, i, 0.5f * (float) std::sin (0.05 * i + c) + 0.2f * (float) std::sin (0.9 * i));
    juce::MidiBuffer midi;
    plugin.processBlock (programme, midi);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
    auto* frame = dynamic_cast<mavelo::FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<mavelo::MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    auto* screen = dynamic_cast<mavelo::RackDisplay*> (board->screen.get());
    ASSERT_NE (screen, nullptr);

    mavelo::test::RecordingContext rec;
    rec.record (*screen);
    const auto shown = [&] (int slot, const char* unit) {
        // Rounds to one decimal as the row does, so a value of 3.14 is looked up as "3.1 dB" or,
        // without a unit, "3.1".
        return juce::String ((double) plugin.displayValues[slot].load(), 1) + unit;
    };
    // Slots count from 0 and rows from 1, so slots 3 and 5 are rows 4 and 6. Slot 2 is left out
    // because its row reads OFF.
    for (auto [slot, unit] : { std::pair { 0, " dB" }, { 1, " dB" }, { 3, "" }, { 4, " dB" }, { 5, "" } })
        EXPECT_TRUE (rec.hasText (shown (slot, unit))) << shown (slot, unit) << " in " << rec.allTexts().joinIntoString (" | ");
    EXPECT_FALSE (rec.hasText (shown (3, " dB")));
    EXPECT_FALSE (rec.hasText (shown (5, " dB")));
    EXPECT_EQ (rec.countText ("OFF"), 1); // the de-esser's row
    EXPECT_TRUE (rec.hasText ("4  QUENZEL"));
    EXPECT_TRUE (rec.hasText ("6  ULMENOR"));
    editor.reset();
}
