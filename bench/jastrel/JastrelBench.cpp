// Jastrel through processBlock at 48 kHz, stereo, 512-sample blocks, default settings.
#include "Jastrel.h"

#include "BlockBench.h"

namespace
{
void JastrelProcessBlock (benchmark::State& state, mavelo::bench::Signal signal)
{
    constexpr int blockSize = 512;
    mavelo::Jastrel plugin;
    plugin.prepareToPlay (48000.0, blockSize);

    // A programme that swells and fades, so the ride keeps moving and crosses the floor.
    juce::AudioBuffer<float> programme (2, blockSize * 64);
    mavelo::bench::fillTonesAndNoise (programme, [] (int i) { return 0.5f + 0.49f * std::sin (0.0002f * (float) i); });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}
} // namespace

BENCHMARK_CAPTURE (JastrelProcessBlock, programme, mavelo::bench::Signal::programme)->Name ("Jastrel/processBlock/float/48k/stereo/512");
// Silence after the programme: a track that stopped.
BENCHMARK_CAPTURE (JastrelProcessBlock, silence, mavelo::bench::Signal::silence)->Name ("Jastrel/processBlock/float/48k/stereo/512/silence");
