// Cost of the multiband compressor through processBlock: 48 kHz stereo, 512-sample blocks,
// default settings. The counter ns_per_sample_channel is the figure to compare.
#include "Ozzamar.h"

#include "BlockBench.h"

namespace
{
// Noise with a falling spectrum, loud enough that every band and both bells work all the time
// (the gain computers then pay their logarithm and power on every sample).
juce::AudioBuffer<float> programme (int numSamples, float gain)
{
    return mavelo::bench::fallingNoise (numSamples, gain, [] (int) { return 0.0f; });
}

void run (benchmark::State& state, float gain, bool fused = true,
         mavelo::bench::Signal signal = mavelo::bench::Signal::programme)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    mavelo::Ozzamar oz;
    oz.allowFusedMultiplyAdd (fused);
    oz.setRateAndBufferSizeDetails (sampleRate, blockSize);
    oz.prepareToPlay (sampleRate, blockSize);

    mavelo::bench::runProcessBlock (state, oz, programme (blockSize * 256, gain), blockSize, signal);
}
} // namespace

// Every band above its threshold and both bells inside their 12 dB depth range.
static void BM_OzzamarProgramme (benchmark::State& state) { run (state, 0.5f); }
// The same on the x86-64 baseline build of the signal path (processors without AVX2/FMA).
static void BM_OzzamarProgrammeBaseline (benchmark::State& state) { run (state, 0.5f, false); }
// Quiet material: the gain computers stay below their knees.
static void BM_OzzamarQuiet (benchmark::State& state) { run (state, 0.005f); }
// Silence after the programme: a track that stopped.
static void BM_OzzamarSilence (benchmark::State& state) { run (state, 0.5f, true, mavelo::bench::Signal::silence); }

BENCHMARK (BM_OzzamarProgramme)->Name ("Ozzamar/processBlock/float/48k/stereo/512/programme");
BENCHMARK (BM_OzzamarProgrammeBaseline)->Name ("Ozzamar/processBlock/float/48k/stereo/512/programme/baseline");
BENCHMARK (BM_OzzamarQuiet)->Name ("Ozzamar/processBlock/float/48k/stereo/512/quiet");
BENCHMARK (BM_OzzamarSilence)->Name ("Ozzamar/processBlock/float/48k/stereo/512/silence");
