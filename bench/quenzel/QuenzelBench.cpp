// Cost of the harmonic enhancer through processBlock: 48 kHz stereo, 512-sample blocks,
// default settings. The counter ns_per_sample_channel is the figure to compare.
#include "Quenzel.h"

#include "BlockBench.h"

namespace
{
void run (benchmark::State& state, float level, mavelo::bench::Signal signal = mavelo::bench::Signal::programme)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    mavelo::Quenzel q;
    q.setRateAndBufferSizeDetails (sampleRate, blockSize);
    q.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> programme (2, blockSize * 256);
    mavelo::bench::fillTonesAndNoise (programme, [level] (int) { return level; });
    mavelo::bench::runProcessBlock (state, q, programme, blockSize, signal);
}
} // namespace

// Programme material near full scale: every band's saturator at work.
static void BM_QuenzelProgramme (benchmark::State& state) { run (state, 1.0f); }
// Quiet material, about -40 dBFS.
static void BM_QuenzelQuiet (benchmark::State& state) { run (state, 0.01f); }
// Silence after the programme: a track that stopped.
static void BM_QuenzelSilence (benchmark::State& state) { run (state, 1.0f, mavelo::bench::Signal::silence); }

BENCHMARK (BM_QuenzelProgramme)->Name ("Quenzel/processBlock/float/48k/stereo/512/programme");
BENCHMARK (BM_QuenzelQuiet)->Name ("Quenzel/processBlock/float/48k/stereo/512/quiet");
BENCHMARK (BM_QuenzelSilence)->Name ("Quenzel/processBlock/float/48k/stereo/512/silence");
