// Cost of the four-band dynamics through processBlock: 48 kHz stereo, 512-sample blocks,
// default settings. The counter ns_per_sample_channel is the figure to compare.
#include "Veltrin.h"

#include "BlockBench.h"

#include <cmath>

namespace
{
// Noise with a falling spectrum and a tone in each of the two narrow middle bands, loud enough
// that every band's detector stays above its change's start (each gain computer then pays its
// logarithm and two powers on every sample).
juce::AudioBuffer<float> programme (int numSamples, float gain)
{
    constexpr double twoPi = 6.283185307179586;
    return mavelo::bench::fallingNoise (numSamples, gain, [] (int i) {
        return (float) (0.3 * std::sin (twoPi * 500.0 * i / 48000.0) + 0.3 * std::sin (twoPi * 800.0 * i / 48000.0));
    });
}

void run (benchmark::State& state, float gain, bool fused = true,
         mavelo::bench::Signal signal = mavelo::bench::Signal::programme)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    mavelo::Veltrin v;
    v.allowFusedMultiplyAdd (fused);
    v.setRateAndBufferSizeDetails (sampleRate, blockSize);
    v.prepareToPlay (sampleRate, blockSize);

    mavelo::bench::runProcessBlock (state, v, programme (blockSize * 256, gain), blockSize, signal);
    // The last block's change per band, to show which gain computers were at work.
    const char* names[4] = { "cut_low_db", "cut_lomid_db", "cut_himid_db", "cut_high_db" };
    for (int b = 0; b < 4; ++b)
        state.counters[names[b]] = v.displayValues[b].load();
}
} // namespace

// Every band above the start of its change.
static void BM_VeltrinProgramme (benchmark::State& state) { run (state, 0.5f); }
// The same on the x86-64 baseline build of the signal path (processors without AVX2/FMA).
static void BM_VeltrinProgrammeBaseline (benchmark::State& state) { run (state, 0.5f, false); }
// Quiet material: every band below its start, at its static gain.
static void BM_VeltrinQuiet (benchmark::State& state) { run (state, 0.005f); }
// Silence after the programme: a track that stopped.
static void BM_VeltrinSilence (benchmark::State& state) { run (state, 0.5f, true, mavelo::bench::Signal::silence); }

BENCHMARK (BM_VeltrinProgramme)->Name ("Veltrin/processBlock/float/48k/stereo/512/programme");
BENCHMARK (BM_VeltrinProgrammeBaseline)->Name ("Veltrin/processBlock/float/48k/stereo/512/programme/baseline");
BENCHMARK (BM_VeltrinQuiet)->Name ("Veltrin/processBlock/float/48k/stereo/512/quiet");
BENCHMARK (BM_VeltrinSilence)->Name ("Veltrin/processBlock/float/48k/stereo/512/silence");
