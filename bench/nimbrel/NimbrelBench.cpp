// Nimbrel through processBlock at 48 kHz, stereo, 512-sample blocks, default macros: the first
// three layers alone, and all six.
#include "Nimbrel.h"

#include "BlockBench.h"

#include <cmath>

namespace
{
void run (benchmark::State& state, int layersOn)
{
    constexpr int blockSize = 512;
    mavelo::Nimbrel plugin;
    for (int i = 0; i < 6; ++i)
    {
        auto* p = plugin.apvts.getParameter ("on" + juce::String (i + 1));
        p->setValueNotifyingHost (i < layersOn ? 1.0f : 0.0f);
    }
    plugin.prepareToPlay (48000.0, blockSize);

    // A vocal-like programme: a syllable envelope over tones and noise, so that every detector moves.
    juce::AudioBuffer<float> programme (2, blockSize * 16);
    mavelo::bench::fillTonesAndNoise (programme, [] (int i) { return 0.5f + 0.5f * std::sin (0.0007f * (float) i); });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize);
}

void NimbrelLayers1To3 (benchmark::State& state) { run (state, 3); }
void NimbrelAllLayers (benchmark::State& state) { run (state, 6); }
} // namespace

BENCHMARK (NimbrelLayers1To3)->Name ("Nimbrel/processBlock/float/48k/stereo/512/layers1-3");
BENCHMARK (NimbrelAllLayers)->Name ("Nimbrel/processBlock/float/48k/stereo/512/all6");
