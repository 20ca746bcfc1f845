// The equaliser through its processBlock at 48 kHz, stereo, 512-sample blocks, with all six
// bands and the low cut running (eight sections per channel). Reports ns per sample per channel.

#include "Hollisar.h"

#include "BlockBench.h"

#include <random>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// Every band boosted or cut and the low cut on.
void setAllBands (mavelo::Hollisar& h)
{
    for (int b = 1; b <= 6; ++b)
    {
        auto* g = h.apvts.getParameter ("g" + juce::String (b));
        g->setValueNotifyingHost (g->convertTo0to1 (b % 2 ? 4.5f : -3.0f));
    }
    auto* hp = h.apvts.getParameter ("hp");
    hp->setValueNotifyingHost (hp->convertTo0to1 (60.0f));
}

template <typename Sample>
void allBands (benchmark::State& state, mavelo::bench::Signal signal)
{
    mavelo::Hollisar h;
    h.prepareToPlay (sampleRate, blockSize);
    setAllBands (h);

    // The same block of noise before every call (processing the output again would let the
    // boosts run away).
    juce::AudioBuffer<Sample> source (2, blockSize);
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (c, i, (Sample) uniform (random));
    mavelo::bench::runProcessBlock (state, h, source, blockSize, signal);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize * 2);
}

template <typename Sample>
void processBlockAllBands (benchmark::State& state) { allBands<Sample> (state, mavelo::bench::Signal::programme); }
// Silence after the noise: a track that stopped.
void processBlockAllBandsSilence (benchmark::State& state) { allBands<float> (state, mavelo::bench::Signal::silence); }
} // namespace

BENCHMARK_TEMPLATE (processBlockAllBands, float)->Name ("Hollisar/processBlock/float/48k/stereo/512");
BENCHMARK_TEMPLATE (processBlockAllBands, double)->Name ("Hollisar/processBlock/double/48k/stereo/512");
BENCHMARK (processBlockAllBandsSilence)->Name ("Hollisar/processBlock/float/48k/stereo/512/silence");

namespace
{
// The equaliser's own share: the process hook alone on the work buffer, same settings.
void processHookAllBands (benchmark::State& state)
{
    mavelo::Hollisar h;
    h.prepareToPlay (sampleRate, blockSize);
    setAllBands (h);
    std::vector<double> source (blockSize), left (blockSize), right (blockSize);
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    for (auto& v : source)
        v = uniform (random);
    double* channels[2] = { left.data(), right.data() };
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        h.process (channels, 2, blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    mavelo::bench::reportPerSampleChannel (state, blockSize, 2);
}
} // namespace

BENCHMARK (processHookAllBands)->Name ("Hollisar/processHook/48k/stereo/512");
