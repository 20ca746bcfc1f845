// Cost of the processing frame alone: a product whose process hook does nothing, 48 kHz
// stereo, float and double host buffers. Reported per sample per channel.

#include "MaveloProcessor.h"

#include "BlockBench.h"

#include <cmath>

namespace
{
// Times a product whose process hook is empty, so the measured cost is the work done around the
// hook. Every NullProduct shares the one spec built on the first call here. The benchmark prepares
// the product and fills its buffer before the loop, then times repeated processBlock calls on that
// same buffer.
const mavelo::PluginSpec& nullSpec()
{
    static const mavelo::PluginSpec spec = []
    {
        mavelo::PluginSpec s;
        s.name = "NULL";
        s.params.push_back (mavelo::makeParam ("gain", "Gain", "dB", 0, 1, -24.0f, 24.0f, 0.0f));
        return s;
    }();
    return spec;
}

class NullProduct : public mavelo::MaveloProcessor
{
public:
    NullProduct() : MaveloProcessor (nullSpec()) {}
    void prepare (double, int) override {}
    void process (double**, int, int) override {}
};

template <typename Sample>
void frame (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    NullProduct p;
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<Sample> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, (Sample) (0.5 * std::sin (0.01 * i + ch)));
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // The buffer is not refilled between calls, so each call receives what the previous one
        // left in it, and no copying is timed.
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    mavelo::bench::reportPerSampleChannel (state, blockSize, 2);
    state.SetItemsProcessed (state.iterations() * blockSize * 2);
}
} // namespace

BENCHMARK_TEMPLATE (frame, float)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK_TEMPLATE (frame, double)->Arg (32)->Arg (512)->Arg (4096);
