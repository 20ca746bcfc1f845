// Moravin through processBlock at 48 kHz, stereo, 512-sample blocks, default settings.
#include "Moravin.h"

#include "BlockBench.h"

namespace
{
void MoravinProcessBlock (benchmark::State& state, mavelo::bench::Signal signal, int blockSize = 512)
{
    mavelo::Moravin plugin;
    plugin.prepareToPlay (48000.0, blockSize);

    // A loud, bright-ish programme, so that the cell works and the shaper is busy.
    juce::AudioBuffer<float> programme (2, blockSize * 16);
    mavelo::bench::fillTonesAndNoise (programme, [] (int) { return 1.0f; });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}
} // namespace

BENCHMARK_CAPTURE (MoravinProcessBlock, programme, mavelo::bench::Signal::programme)->Name ("Moravin/processBlock/float/48k/stereo/512");
// Silence after the programme: a track that stopped.
BENCHMARK_CAPTURE (MoravinProcessBlock, silence, mavelo::bench::Signal::silence)->Name ("Moravin/processBlock/float/48k/stereo/512/silence");
// Small host blocks, where what each call pays besides the samples shows.
BENCHMARK_CAPTURE (MoravinProcessBlock, block64, mavelo::bench::Signal::programme, 64)->Name ("Moravin/processBlock/float/48k/stereo/64");
BENCHMARK_CAPTURE (MoravinProcessBlock, block32, mavelo::bench::Signal::programme, 32)->Name ("Moravin/processBlock/float/48k/stereo/32");
