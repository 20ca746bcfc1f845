// Ulmenor through processBlock at 48 kHz, stereo, 512-sample blocks, default settings.
#include "Ulmenor.h"

#include "BlockBench.h"

namespace
{
void UlmenorProcessBlock (benchmark::State& state, mavelo::bench::Signal signal)
{
    constexpr int blockSize = 512;
    mavelo::Ulmenor plugin;
    plugin.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> programme (2, blockSize * 16);
    mavelo::bench::fillTonesAndNoise (programme, [] (int) { return 1.0f; });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}
} // namespace

BENCHMARK_CAPTURE (UlmenorProcessBlock, programme, mavelo::bench::Signal::programme)->Name ("Ulmenor/processBlock/float/48k/stereo/512");
// Silence after the programme: a track that stopped.
BENCHMARK_CAPTURE (UlmenorProcessBlock, silence, mavelo::bench::Signal::silence)->Name ("Ulmenor/processBlock/float/48k/stereo/512/silence");
