// Moravin through processBlock at 48 kHz, stereo, 512-sample blocks, default settings.
#include "Moravin.h"

#include "BlockBench.h"

#include <cmath>
#include <random>

namespace
{
void fillProgramme (juce::AudioBuffer<float>& buffer)
{
    // A loud, bright-ish programme: two tones and noise, so the cell works and the shaper is busy.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.1f, 0.1f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float tones = 0.4f * std::sin (0.0131f * (float) i + (float) c) + 0.2f * std::sin (0.37f * (float) i);
            buffer.setSample (c, i, tones + dist (rng));
        }
}

void MoravinProcessBlock (benchmark::State& state)
{
    constexpr int blockSize = 512;
    mavelo::Moravin plugin;
    plugin.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> programme (2, blockSize * 16);
    fillProgramme (programme);
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize);
}
} // namespace

BENCHMARK (MoravinProcessBlock);
