// Nimbrel through processBlock at 48 kHz, stereo, 512-sample blocks, default macros: the first
// three layers alone, all six, and each layer alone.
#include "Nimbrel.h"

#include "BlockBench.h"

#include <cmath>

namespace
{
// Layers whose bit (1 << (layer - 1)) is set in `mask` are on.
void run (benchmark::State& state, int mask, mavelo::bench::Signal signal = mavelo::bench::Signal::programme)
{
    constexpr int blockSize = 512;
    mavelo::Nimbrel plugin;
    for (int i = 0; i < 6; ++i)
    {
        auto* p = plugin.apvts.getParameter ("on" + juce::String (i + 1));
        p->setValueNotifyingHost ((mask >> i) & 1 ? 1.0f : 0.0f);
    }
    plugin.prepareToPlay (48000.0, blockSize);

    // A vocal-like programme: a syllable envelope over tones and noise, so that every detector moves.
    juce::AudioBuffer<float> programme (2, blockSize * 16);
    mavelo::bench::fillTonesAndNoise (programme, [] (int i) { return 0.5f + 0.5f * std::sin (0.0007f * (float) i); });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}

void NimbrelLayers1To3 (benchmark::State& state) { run (state, 0x07); }
void NimbrelAllLayers (benchmark::State& state) { run (state, 0x3f); }
void NimbrelOneLayer (benchmark::State& state) { run (state, 1 << state.range (0)); }
// Silence after the programme: a track that stopped.
void NimbrelAllLayersSilence (benchmark::State& state) { run (state, 0x3f, mavelo::bench::Signal::silence); }
void NimbrelOneLayerSilence (benchmark::State& state) { run (state, 1 << state.range (0), mavelo::bench::Signal::silence); }
} // namespace

BENCHMARK (NimbrelLayers1To3)->Name ("Nimbrel/processBlock/float/48k/stereo/512/layers1-3");
BENCHMARK (NimbrelAllLayers)->Name ("Nimbrel/processBlock/float/48k/stereo/512/all6");
// Where the time goes: one layer at a time (0 = equaliser .. 5 = widener).
BENCHMARK (NimbrelOneLayer)->Name ("Nimbrel/processBlock/float/48k/stereo/512/layer")->DenseRange (0, 5);
BENCHMARK (NimbrelAllLayersSilence)->Name ("Nimbrel/processBlock/float/48k/stereo/512/all6/silence");
BENCHMARK (NimbrelOneLayerSilence)->Name ("Nimbrel/processBlock/float/48k/stereo/512/layer/silence")->DenseRange (0, 5);
