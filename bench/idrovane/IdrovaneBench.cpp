// Idrovane through processBlock at 48 kHz, stereo, 512-sample blocks, default settings.
#include "Idrovane.h"

#include "BlockBench.h"

#include <cmath>
#include <random>

namespace
{
void fillProgramme (juce::AudioBuffer<float>& buffer)
{
    // A vocal-like programme: two tones and noise with a syllable envelope, so gate, lift and
    // compressor all move.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.1f, 0.1f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float syllable = 0.5f + 0.5f * std::sin (0.0007f * (float) i);
            const float tones = 0.4f * std::sin (0.0131f * (float) i + (float) c) + 0.2f * std::sin (0.37f * (float) i);
            buffer.setSample (c, i, syllable * (tones + dist (rng)));
        }
}

void IdrovaneProcessBlock (benchmark::State& state)
{
    constexpr int blockSize = 512;
    mavelo::Idrovane plugin;
    plugin.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> programme (2, blockSize * 16);
    fillProgramme (programme);
    mavelo::bench::runProcessBlock (state, plugin, programme, blockSize);
}
} // namespace

BENCHMARK (IdrovaneProcessBlock);
