// Jastrel's board: the rider screen, with the live target and the published ride.
#include "Jastrel.h"
#include "RecordingContext.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "screens/RiderDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (JastrelBoard, RiderScreenShowsTheTargetAndTheRide)
{
    mavelo::Jastrel plugin;
    plugin.prepareToPlay (48000.0, 512);
    auto* target = plugin.apvts.getParameter ("target");
    target->setValueNotifyingHost (target->convertTo0to1 (-16.9f));
    // A quiet tone for two seconds at the fastest speed: the ride climbs to the whole range.
    auto* speed = plugin.apvts.getParameter ("speed");
    // 1.0 is already normalised, so it needs no convertTo0to1: it stands for the top of the speed
    // range.
    speed->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> quiet (2, 512);
    juce::MidiBuffer midi;
    // 200 blocks of 512 are 102400 samples, about 2.13 s; block * 512 + i keeps the sine's phase
    // unbroken from block to block.
    for (int block = 0; block < 200; ++block)
    {
        // Refilled for each block because processBlock writes its output over the input.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                quiet.setSample (c, i, 0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (block * 512 + i) / 48000.0));
        plugin.processBlock (quiet, midi);
    }
    // The tone's mean-square level is -43.01 dB, so the target asks for about +26.1 dB and the
    // ride stops at the range's 6 dB.
    ASSERT_NEAR (plugin.displayValues[0].load(), 6.0f, 0.01f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
    auto* frame = dynamic_cast<mavelo::FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<mavelo::MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    auto* screen = dynamic_cast<mavelo::RiderDisplay*> (board->screen.get());
    ASSERT_NE (screen, nullptr) << "the rider screen";

    mavelo::test::RecordingContext rec;
    rec.record (*screen);
    EXPECT_TRUE (rec.hasText ("TARGET -16.9 dB")) << rec.allTexts().joinIntoString (" | ");
    EXPECT_TRUE (rec.hasText ("+6.0")) << rec.allTexts().joinIntoString (" | ");
    // frame, board and screen point into the editor, so they must not be used after this.
    editor.reset();
}
