// Idrovane through processBlock at 48 kHz, stereo, 512-sample blocks, default settings.
#include "Idrovane.h"

#include "BlockBench.h"

#include <cmath>

namespace
{
void IdrovaneProcessBlock (benchmark::State& state, mavelo::bench::Signal signal)
{
    constexpr int blockSize = 512;
    mavelo::Idrovane plugin;
    plugin.prepareToPlay (48000.0, blockSize);

    // A vocal-like programme: a syllable envelope over tones and noise, so that gate, lift and
    // compressor all move.
    juce::AudioBuffer<float> programme (2, blockSize * 16);
    mavelo::bench::fillTonesAndNoise (programme, [] (int i) { return 0.5f + 0.5f * std::sin (0.0007f * (float) i); });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}
} // namespace

BENCHMARK_CAPTURE (IdrovaneProcessBlock, programme, mavelo::bench::Signal::programme)->Name ("Idrovane/processBlock/float/48k/stereo/512");
// Silence after the programme: a track that stopped.
BENCHMARK_CAPTURE (IdrovaneProcessBlock, silence, mavelo::bench::Signal::silence)->Name ("Idrovane/processBlock/float/48k/stereo/512/silence");
