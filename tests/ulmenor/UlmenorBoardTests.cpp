// Ulmenor's board: the scope screen, with the published correlation as its readout.
#include "RecordingContext.h"
#include "Ulmenor.h"
#include "board/MaveloBoard.h"
#include "look/FramedEditor.h"
#include "screens/ScopeDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

// Feeds anti-phase audio through the plug-in until its published correlation nears -1, then opens
// the editor, digs down to the scope screen and checks that the drawn text shows that value.
TEST (UlmenorBoard, ScopeScreenShowsTheCorrelation)
{
    mavelo::Ulmenor plugin;
    plugin.prepareToPlay (48000.0, 512);
    // Anti-phase well above the mono corner drives the meter to -1.
    juce::AudioBuffer<float> antiPhase (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The running index block * 512 + i keeps the sine's phase continuous across blocks;
            // the buffer is refilled each time because processBlock works in place.
            const auto x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * (block * 512 + i) / 48000.0);
            antiPhase.setSample (0, i, x);
            antiPhase.setSample (1, i, -x);
        }
        plugin.processBlock (antiPhase, midi);
    }
    // Below -0.995 the value rounds to -1.00 at two decimals, the text expected later.
    ASSERT_LT (plugin.displayValues[0].load(), -0.995f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
    auto* frame = dynamic_cast<mavelo::FramedEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* board = dynamic_cast<mavelo::MaveloBoard*> (frame->getContent());
    ASSERT_NE (board, nullptr);
    auto* screen = dynamic_cast<mavelo::ScopeDisplay*> (board->screen.get());
    ASSERT_NE (screen, nullptr) << "the scope screen";

    mavelo::test::RecordingContext rec;
    rec.record (*screen);
    EXPECT_TRUE (rec.hasText ("-1.00")) << rec.allTexts().joinIntoString (" | ");
    // The raw frame, board and screen pointers dangle from here on.
    editor.reset();
}
