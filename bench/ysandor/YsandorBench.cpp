// Ysandor through processBlock at 48 kHz, stereo, 512-sample blocks, default settings
// ("SPLIT"), and the same in "WIDE" for comparison.
#include "Ysandor.h"

#include "BlockBench.h"

#include <cmath>

namespace
{
void run (benchmark::State& state, float mode, mavelo::bench::Signal signal = mavelo::bench::Signal::programme)
{
    constexpr int blockSize = 512;
    mavelo::Ysandor plugin;
    auto* p = plugin.apvts.getParameter ("mode");
    p->setValueNotifyingHost (p->convertTo0to1 (mode));
    plugin.prepareToPlay (48000.0, blockSize);

    // Tones and noise under a slow swell, so that the envelope crosses the threshold and the
    // reduction moves between none and its cap.
    juce::AudioBuffer<float> programme (2, blockSize * 16);
    mavelo::bench::fillTonesAndNoise (programme, [] (int i) { return 0.5f + 0.5f * std::sin (0.0007f * (float) i); });
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize, signal);
}

void YsandorSplit (benchmark::State& state) { run (state, 0.0f); }
void YsandorWide (benchmark::State& state) { run (state, 1.0f); }
// Silence after the programme: a track that stopped.
void YsandorSplitSilence (benchmark::State& state) { run (state, 0.0f, mavelo::bench::Signal::silence); }
} // namespace

BENCHMARK (YsandorSplit)->Name ("Ysandor/processBlock/float/48k/stereo/512");
BENCHMARK (YsandorWide)->Name ("Ysandor/processBlock/float/48k/stereo/512/wide");
BENCHMARK (YsandorSplitSilence)->Name ("Ysandor/processBlock/float/48k/stereo/512/silence");
