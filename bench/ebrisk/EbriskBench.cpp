// Cost of the noise suppressor through processBlock: stereo, 512-sample blocks, default
// settings, at 48 kHz (2048-point frames) and 96 kHz (4096-point frames), and under the host's
// bypass, where the engine runs on unheard beside the latency line. The counter
// ns_per_sample_channel is the figure to compare.
#include "Ebrisk.h"

#include "BlockBench.h"

namespace
{
void run (benchmark::State& state, double sampleRate, mavelo::bench::Signal signal = mavelo::bench::Signal::programme)
{
    constexpr int blockSize = 512;
    mavelo::Ebrisk plugin;
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    // Tones over a noise bed: every bin has power, and the print keeps moving.
    juce::AudioBuffer<float> programme (2, blockSize * 64);
    mavelo::bench::fillTonesAndNoise (programme, [] (int i) { return 0.5f + 0.4f * std::sin (0.0007f * (float) i); });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}

void Ebrisk48k (benchmark::State& state) { run (state, 48000.0); }
void Ebrisk96k (benchmark::State& state) { run (state, 96000.0); }
void Ebrisk48kBypassed (benchmark::State& state) { run (state, 48000.0, mavelo::bench::Signal::bypassed); }
// Silence after the programme: a track that stopped.
void Ebrisk48kSilence (benchmark::State& state) { run (state, 48000.0, mavelo::bench::Signal::silence); }
} // namespace

BENCHMARK (Ebrisk48k)->Name ("Ebrisk/processBlock/float/48k/stereo/512");
BENCHMARK (Ebrisk96k)->Name ("Ebrisk/processBlock/float/96k/stereo/512");
BENCHMARK (Ebrisk48kBypassed)->Name ("Ebrisk/processBlockBypassed/float/48k/stereo/512");
BENCHMARK (Ebrisk48kSilence)->Name ("Ebrisk/processBlock/float/48k/stereo/512/silence");
