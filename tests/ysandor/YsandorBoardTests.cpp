// Ysandor's board: the curve screen, with the live reduction as a caption and the frequency as
// handle number 1 on the response.
#include "RecordingContext.h"
#include "Ysandor.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "screens/CurveDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

// One processed block publishes the reduction first; the editor is then built and its screen
// recorded, so the caption has a value to show.
TEST (YsandorBoard, CurveScreenShowsTheReductionAndTheNumberedHandle)
{
    mavelo::Ysandor plugin;
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> loud (2, 512);
    // 6390 Hz is the default detector frequency, so the tone drives the reduction at full
    // strength.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            loud.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 6390.0 * i / 48000.0));
    juce::MidiBuffer midi;
    plugin.processBlock (loud, midi);
    // 512 samples last about 10.7 ms, ample for the 0.3 ms attack to reach the default 10 dB cap,
    // hence the exact comparison.
    ASSERT_EQ (plugin.displayValues[0].load(), 10.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
    // These raw pointers only borrow from the editor and dangle once it is reset.
    auto* frame = dynamic_cast<mavelo::FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<mavelo::MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    auto* screen = dynamic_cast<mavelo::CurveDisplay*> (board->screen.get());
    ASSERT_NE (screen, nullptr);

    mavelo::test::RecordingContext rec;
    rec.record (*screen);
    EXPECT_TRUE (rec.hasText ("REDUCTION  10.0")) << rec.allTexts().joinIntoString (" | ");
    EXPECT_EQ (rec.countText ("1"), 1) << "one handle, numbered 1";
    EXPECT_EQ (rec.countText ("2"), 0);
    // The editor has to go before the plugin it was created from.
    editor.reset();
}
