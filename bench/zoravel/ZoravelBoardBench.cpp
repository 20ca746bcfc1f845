// One full paint of the key detector's board at 920 by 620 in the software renderer, with a
// ranking on the screen (the board repaints completely every 100 ms).

#include "ZoravelBoard.h"

#include <benchmark/benchmark.h>

namespace
{
void boardPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;   // not static: JUCE must shut down before exit
    mavelo::Zoravel processor;
    processor.prepareToPlay (48000.0, 512);
    mavelo::ZoravelBoard board (processor);
    board.stopTimer();
    board.shownEstimate.seconds = 12.0;
    board.shownEstimate.cents = -7.5;
    for (int i = 0; i < 24; ++i)
        board.shownEstimate.candidates.push_back ({ i % 12, i >= 12, 0.9 - 0.01 * i, 1.0 / 24.0 });
    for (size_t p = 0; p < 12; ++p)
        board.shownEstimate.chroma[p] = (double) (p % 5) / 30.0;
    board.statusText = "Listening...  12.0 s";

    juce::Image image (juce::Image::ARGB, 920, 620, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (state.range (0) == 0)
            board.paintEntireComponent (g, false);
        else
            board.paint (g);
    }
}
} // namespace

// Arg 0: the board with its controls, as a repaint draws it; 1: the board's own paint alone.
BENCHMARK (boardPaint)->Name ("Zoravel/ZoravelBoard/paint/920x620")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
