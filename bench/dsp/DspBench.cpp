#include "dsp/ComplexFft.h"
#include "dsp/DspBlocks.h"
#include "dsp/SmartScanAnalysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
std::vector<double> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

void ComplexFftForward4096 (benchmark::State& state)
{
    mavelo::ComplexFft fft (12);
    const auto source = noise (2 * 4096, 1);
    std::vector<std::complex<double>> data (4096);
    for (auto _ : state)
    {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = { source[2 * i], source[2 * i + 1] };
        fft.transform (data.data(), false);
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * 4096);
}
BENCHMARK (ComplexFftForward4096);

void BiquadBlock512 (benchmark::State& state)
{
    mavelo::Biquad section;
    section.setCoefficients (mavelo::peaking (1000.0, 1.0, 6.0, 48000.0));
    const auto source = noise (512, 2);
    auto block = source;
    for (auto _ : state)
    {
        // A fresh block each time, so repeated gain neither grows nor decays the signal.
        std::copy (source.begin(), source.end(), block.begin());
        section.process (block.data(), (int) block.size());
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (BiquadBlock512);

void FourBandCrossoverPerSample (benchmark::State& state)
{
    mavelo::FourBandCrossover xo;
    xo.setFrequencies (200.0, 1500.0, 6000.0, 48000.0);
    const auto input = noise (4096, 3);
    size_t i = 0;
    for (auto _ : state)
    {
        auto bands = xo.process (0, input[i]);
        benchmark::DoNotOptimize (bands);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (FourBandCrossoverPerSample);

void AnalyseCaptureSixSecondsStereo (benchmark::State& state)
{
    const int n = 6 * 48000;
    const auto l = noise (n, 4), r = noise (n, 5);
    std::vector<float> left (l.begin(), l.end()), right (r.begin(), r.end());
    for (auto _ : state)
    {
        auto result = mavelo::analyseCapture (left.data(), right.data(), n, 48000.0);
        benchmark::DoNotOptimize (result);
    }
}
BENCHMARK (AnalyseCaptureSixSecondsStereo)->Unit (benchmark::kMillisecond);

void AdaaShaperPerSample (benchmark::State& state)
{
    mavelo::AdaaShaper shaper;
    shaper.setBias (0.15);
    const auto input = noise (4096, 6);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (shaper.process (2.0 * input[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (AdaaShaperPerSample);
} // namespace
