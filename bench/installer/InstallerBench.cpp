// The installer view repaints itself completely every 16 ms: one paint at 780 by 560 in JUCE's
// software renderer, with sky, clouds, logo, tray, twelve knobs and the status text.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "InstallerView.h"

using namespace mavelo::installer;

namespace
{
void paintView (benchmark::State& state, int landed, bool inFlight)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    InstallerView view; // an empty payload: twelve placeholder knobs
    view.stopTimer();
    float t = 20.0f;
    view.clock = [&] { return t; };
    for (int i = 0; i < landed; ++i)
        view.knobs[(size_t) i] = { view.knobs[(size_t) i].productIndex, view.knobs[(size_t) i].image, KnobState::landed, i, 19.5f };
    if (inFlight)
        view.knobs[(size_t) landed] = { view.knobs[(size_t) landed].productIndex, view.knobs[(size_t) landed].image, KnobState::flying, landed, 19.8f };

    juce::Image image (juce::Image::ARGB, 780, 560, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        t += 0.016f;
        benchmark::DoNotOptimize (image.getPixelAt (390, 300));
    }
}

void BM_InstallerPaintWaiting (benchmark::State& state) { paintView (state, 0, false); }
void BM_InstallerPaintLandingWithSparkles (benchmark::State& state) { paintView (state, 6, true); }
} // namespace

BENCHMARK (BM_InstallerPaintWaiting)->Name ("Installer/paint/780x560/waiting")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InstallerPaintLandingWithSparkles)->Name ("Installer/paint/780x560/landing")->Unit (benchmark::kMillisecond);
