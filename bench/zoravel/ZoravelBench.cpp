// Zoravel's key engine: pushSamples on white noise (ns per input sample), one frame's analysis
// alone, and estimateKey on a filled analyser.

#include "engine/KeyEstimator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Supplies repeatable noise to three benchmarks that each prepare their own analyser outside the
// timed loop. The first times pushing blocks, including whatever analysis the pushes set off; the
// other two push seconds of noise beforehand and then time a single step on the filled analyser.
std::vector<float> whiteNoise (size_t n)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> out (n);
    for (auto& v : out)
        v = dist (rng);
    return out;
}

void pushSamplesWhiteNoise (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto analyser = std::make_unique<mavelo::ChromaAnalyser>();
    analyser->prepareAnalyser (rate);
    const auto noise = whiteNoise ((size_t) rate * 4);
    constexpr int block = 512;
    size_t at = 0;
    for (auto _ : state)
    {
        // Wraps before a block would run past the end. At 44100 Hz the 176400 samples hold 344
        // whole blocks, so the last 272 samples are never pushed.
        if (at + block > noise.size())
            at = 0;
        analyser->pushSamples (noise.data() + at, block);
        at += block;
    }
    // An inverted rate is time per sample: an iteration of 5.12 µs over 512 samples reads as 10
    // ns.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = (double) analyser->frames.load();
}

void oneFrame (benchmark::State& state)
{
    auto analyser = std::make_unique<mavelo::ChromaAnalyser>();
    analyser->prepareAnalyser (48000.0);
    const auto noise = whiteNoise (48000 * 2);
    // Must precede the loop, which pushes nothing itself, so analyseFrame works on this noise.
    analyser->pushSamples (noise.data(), (int) noise.size());
    for (auto _ : state)
        analyser->analyseFrame();
    state.counters["peaks"] = (double) analyser->peaks.size();
}

void estimate (benchmark::State& state)
{
    auto analyser = std::make_unique<mavelo::ChromaAnalyser>();
    analyser->prepareAnalyser (48000.0);
    const auto noise = whiteNoise (48000 * 3);
    analyser->pushSamples (noise.data(), (int) noise.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (mavelo::estimateKey (*analyser));
}
} // namespace

BENCHMARK (pushSamplesWhiteNoise)->Name ("Zoravel/pushSamples/whiteNoise")->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (oneFrame)->Name ("Zoravel/analyseFrame/whiteNoise")->Unit (benchmark::kMicrosecond);
BENCHMARK (estimate)->Name ("Zoravel/estimateKey")->Unit (benchmark::kMicrosecond);
