#pragma once

// The shared loop of the products' processBlock benchmarks: a host-sized block refilled from a
// longer programme before every call (as a host hands over fresh audio), or silence after the
// programme, reported as time per sample per channel.

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>

namespace mavelo::bench
{
// A repeatable programme of two tones and noise, sample i scaled by envelope (i).
template <typename Envelope>
void fillTonesAndNoise (juce::AudioBuffer<float>& buffer, Envelope&& envelope)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.1f, 0.1f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float scale = envelope (i);
            const float tones = 0.4f * std::sin (0.0131f * (float) i + (float) c) + 0.2f * std::sin (0.37f * (float) i);
            buffer.setSample (c, i, scale * (tones + dist (rng)));
        }
}

// A repeatable stereo programme of noise with a falling spectrum (white plus a one-pole
// low-passed part), with extra (i) added to sample i, all times gain.
template <typename Extra>
juce::AudioBuffer<float> fallingNoise (int numSamples, float gain, Extra&& extra)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        float smooth = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float white = dist (rng);
            smooth = 0.97f * smooth + 0.03f * white;
            buffer.setSample (ch, i, gain * (0.35f * white + 2.0f * smooth + extra (i)));
        }
    }
    return buffer;
}

// Adds the "ns_per_sample_channel" counter: the time of one iteration over its samples.
inline void reportPerSampleChannel (benchmark::State& state, int samplesPerIteration, int channels)
{
    state.counters["ns_per_sample_channel"] = benchmark::Counter (
        (double) state.iterations() * samplesPerIteration * channels,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the timed blocks carry.
enum class Signal
{
    programme, // the programme, block after block
    // Digital silence after one second of the programme, untimed: a track that stopped, its tails
    // dying away and then zeros. Its figure beside the programme's shows a slow path on tiny or
    // zero levels.
    silence,
    bypassed // the programme through processBlockBypassed, as a host with its bypass on calls it
};

template <typename Sample>
void runProcessBlock (benchmark::State& state, juce::AudioProcessor& plugin,
                      const juce::AudioBuffer<Sample>& programme, int blockSize, Signal signal = Signal::programme)
{
    const int channels = programme.getNumChannels();
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    const auto nextProgrammeBlock = [&] {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, programme, c, offset, blockSize);
        offset = (offset + blockSize) % programme.getNumSamples();
    };

    if (signal == Signal::silence)
    {
        const double rate = plugin.getSampleRate() > 0.0 ? plugin.getSampleRate() : 48000.0;
        for (int done = 0; done < (int) rate; done += blockSize)
        {
            nextProgrammeBlock();
            plugin.processBlock (buffer, midi);
        }
        for (auto _ : state)
        {
            // Zeros written as a host's buffer of a silent file holds them, not flagged as cleared.
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (c), blockSize);
            plugin.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    else
    {
        for (auto _ : state)
        {
            // Refilling the block costs well under 1 % of the processing.
            nextProgrammeBlock();
            if (signal == Signal::bypassed)
                plugin.processBlockBypassed (buffer, midi);
            else
                plugin.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    reportPerSampleChannel (state, blockSize, channels);
}
} // namespace mavelo::bench
