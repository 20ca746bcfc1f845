/*
 * Times the DSP blocks with Google Benchmark, covering both the sample-by-sample calls and the
 * block calls that do the same work. Objects and inputs are built ahead of the timed loop, so
 * set-up costs nothing in the figures, but whatever a loop does to refill its buffers is counted.
 * Objects also live across passes, so a pass starts from the state the last one left. Inputs are
 * noise from fixed seeds, which makes runs comparable. DoNotOptimize and ClobberMemory keep the
 * compiler from dropping results that are otherwise unused.
 */
#include "dsp/ComplexFft.h"
#include "dsp/DspBlocks.h"
#include "dsp/HarmonicExciter.h"
#include "dsp/ShaperBlock.h"
#include "dsp/SmartScanAnalysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// Returns n values spread evenly over -1 to 1, where n must not be negative. The generator is
// local and seeded by the caller, so equal seeds give equal sequences, and benchmarks that share a
// seed shape the same signal.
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
    // The 12 is the power of two of the length: 2^12 = 4096, the size of data below. Change one
    // and the other has to follow.
    mavelo::ComplexFft fft (12);
    const auto source = noise (2 * 4096, 1);
    std::vector<std::complex<double>> data (4096);
    for (auto _ : state)
    {
        // The transform works in place, so the input is laid out again before each call, and this
        // copy is part of the measured time. Source holds real and imaginary parts in turn: point
        // 3 takes source[6] and source[7].
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = { source[2 * i], source[2 * i + 1] };
        fft.transform (data.data(), false);
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    // An item is one complex point, not one transform.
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
        // Only the samples are refreshed between passes; the section itself runs on without a
        // reset, as it would over a continuous stream.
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
        // The mask wraps the index without a branch or a division, which would weigh on so short a
        // loop. It works because 4096 is a power of two: 4095 + 1 = 4096, and 4096 & 4095 = 0.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (FourBandCrossoverPerSample);

// A stereo block, channel by channel through process() and in one pass through processStereo();
// items are samples per channel.
void crossoverStereoBlock (benchmark::State& state, bool onePass)
{
    mavelo::FourBandCrossover xo;
    xo.setFrequencies (396.0, 639.0, 963.0, 48000.0);
    const auto left = noise (512, 7), right = noise (512, 8);
    // One allocation holds eight runs of 512: the four left bands start at 0, 512, 1024 and 1536,
    // the four right bands at 2048 and up. Both variants write to this same layout, so they differ
    // in the crossover calls and not in where results land.
    std::vector<double> bands (8 * 512);
    double* out0[4] = { &bands[0], &bands[512], &bands[1024], &bands[1536] };
    double* out1[4] = { &bands[2048], &bands[2560], &bands[3072], &bands[3584] };
    for (auto _ : state)
    {
        if (onePass)
            xo.processStereo (left.data(), right.data(), 512, out0, out1);
        else
            for (int i = 0; i < 512; ++i)
            {
                const auto b0 = xo.process (0, left[(size_t) i]);
                const auto b1 = xo.process (1, right[(size_t) i]);
                for (int k = 0; k < 4; ++k)
                {
                    out0[k][i] = b0[(size_t) k];
                    out1[k][i] = b1[(size_t) k];
                }
            }
        benchmark::DoNotOptimize (bands.data());
        benchmark::ClobberMemory();
    }
    // Each pass counts 1024 items, 512 for each channel, so the time per item is that of one
    // sample in one channel.
    state.SetItemsProcessed (state.iterations() * 2 * 512);
}
void FourBandCrossoverTwoChannelsBlock512 (benchmark::State& state) { crossoverStereoBlock (state, false); }
void FourBandCrossoverStereoBlock512 (benchmark::State& state) { crossoverStereoBlock (state, true); }
BENCHMARK (FourBandCrossoverTwoChannelsBlock512);
BENCHMARK (FourBandCrossoverStereoBlock512);

// A follower on the magnitude of noise, 512 samples at a time from a long stretch, so that
// no branch predictor learns when it rises and when it falls.
void EnvelopeFollowerNoise512 (benchmark::State& state)
{
    mavelo::EnvelopeFollower follower;
    follower.setTimesMs (10.0, 120.0, 48000.0);
    // 65536 samples make 128 whole blocks. The last starts at 65024 and ends at 65535, so pos + i
    // stays in range before the mask below brings pos back to 0.
    auto peaks = noise (1 << 16, 9);
    for (auto& p : peaks)
        p = std::abs (p);
    size_t pos = 0;
    for (auto _ : state)
    {
        // Summing makes each of the 512 outputs count towards a value that is kept, so none of the
        // calls can be optimised away.
        double sum = 0.0;
        for (size_t i = 0; i < 512; ++i)
            sum += follower.process (peaks[pos + i]);
        pos = (pos + 512) & 0xffff;
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (EnvelopeFollowerNoise512);

void AnalyseCaptureSixSecondsStereo (benchmark::State& state)
{
    const int n = 6 * 48000;
    const auto l = noise (n, 4), r = noise (n, 5);
    // The analysis reads float samples, so the doubles are converted here, outside the timed loop.
    std::vector<float> left (l.begin(), l.end()), right (r.begin(), r.end());
    for (auto _ : state)
    {
        auto result = mavelo::analyseCapture (left.data(), right.data(), n, 48000.0);
        benchmark::DoNotOptimize (result);
    }
}
// No item count is set, so the figure is the time for one whole six-second capture, 288000 samples
// per channel.
BENCHMARK (AnalyseCaptureSixSecondsStereo)->Unit (benchmark::kMillisecond);

void AdaaShaperPerSample (benchmark::State& state)
{
    mavelo::AdaaShaper shaper;
    shaper.setBias (0.15);
    const auto input = noise (4096, 6);
    size_t i = 0;
    for (auto _ : state)
    {
        // Doubling the noise drives the shaper with inputs between -2 and 2. The multiplication is
        // timed here, while the block version does it beforehand.
        benchmark::DoNotOptimize (shaper.process (2.0 * input[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (AdaaShaperPerSample);

// The same shaper over 512-sample blocks; items are samples, as above. shapeBlock takes the
// AVX2 form where the processor has it; the two-wide form is what other processors run.
void AdaaShaperBlock512 (benchmark::State& state, void (*shape) (mavelo::AdaaShaper&, double*, int) noexcept)
{
    mavelo::AdaaShaper shaper;
    shaper.setBias (0.15);
    // Same seed, gain and bias as the per-sample benchmark, so both shape the same values.
    auto input = noise (4096, 6);
    for (auto& x : input)
        x *= 2.0;
    std::vector<double> block (512);
    size_t offset = 0;
    for (auto _ : state)
    {
        std::copy (input.begin() + (long) offset, input.begin() + (long) offset + 512, block.begin());
        shape (shaper, block.data(), 512);
        benchmark::DoNotOptimize (block.data());
        // Steps through eight blocks: after offset 3584, whose copy ends exactly at 4096, it
        // returns to 0.
        offset = (offset + 512) & 4095;
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
// Both captures run the same body and differ only in the function passed in; the second argument
// becomes part of the reported name.
BENCHMARK_CAPTURE (AdaaShaperBlock512, chosen, &mavelo::shapeBlock);
BENCHMARK_CAPTURE (AdaaShaperBlock512, twoWide, &mavelo::shapeBlockTwoWide);
// A stereo anti-aliased tanh stage as a product runs it: one shaper per channel, per-sample
// calls over 512-sample blocks. Items are samples of one channel.
void AdaaShaperStereoPerSample512 (benchmark::State& state)
{
    // Each channel needs a shaper of its own, or the state of one would leak into the other.
    mavelo::AdaaShaper shapers[2];
    for (auto& s : shapers)
        s.setBias (0.15);
    auto left = noise (4096, 6), right = noise (4096, 7);
    std::vector<double> blockL (512), blockR (512);
    size_t offset = 0;
    for (auto _ : state)
    {
        std::copy (left.begin() + (long) offset, left.begin() + (long) offset + 512, blockL.begin());
        std::copy (right.begin() + (long) offset, right.begin() + (long) offset + 512, blockR.begin());
        for (int i = 0; i < 512; ++i)
        {
            blockL[(size_t) i] = shapers[0].process (2.0 * blockL[(size_t) i]);
            blockR[(size_t) i] = shapers[1].process (2.0 * blockR[(size_t) i]);
        }
        benchmark::DoNotOptimize (blockL.data());
        benchmark::DoNotOptimize (blockR.data());
        offset = (offset + 512) & 4095;
    }
    state.SetItemsProcessed (state.iterations() * 512 * 2);
}
BENCHMARK (AdaaShaperStereoPerSample512);

// The same stereo stage with each channel's block through shapeBlock.
void AdaaShaperStereoBlock512 (benchmark::State& state)
{
    mavelo::AdaaShaper shapers[2];
    for (auto& s : shapers)
        s.setBias (0.15);
    auto left = noise (4096, 6), right = noise (4096, 7);
    // The list holds pointers so that the vectors themselves are scaled; a list of vectors would
    // hold copies.
    for (auto* v : { &left, &right })
        for (auto& x : *v)
            x *= 2.0;
    std::vector<double> blockL (512), blockR (512);
    size_t offset = 0;
    for (auto _ : state)
    {
        std::copy (left.begin() + (long) offset, left.begin() + (long) offset + 512, blockL.begin());
        std::copy (right.begin() + (long) offset, right.begin() + (long) offset + 512, blockR.begin());
        mavelo::shapeBlock (shapers[0], blockL.data(), 512);
        mavelo::shapeBlock (shapers[1], blockR.data(), 512);
        benchmark::DoNotOptimize (blockL.data());
        benchmark::DoNotOptimize (blockR.data());
        offset = (offset + 512) & 4095;
    }
    state.SetItemsProcessed (state.iterations() * 512 * 2);
}
BENCHMARK (AdaaShaperStereoBlock512);

// One design call of a peaking section, as a product makes once per block and band.
void BiquadDesign (benchmark::State& state)
{
    mavelo::Biquad section;
    double f = 1000.0;
    for (auto _ : state)
    {
        section.design (mavelo::Biquad::Kind::peaking, f, 1.2, 4.5, 48000.0);
        benchmark::DoNotOptimize (section.b0);
        // The frequency creeps up by 0.1% a call and restarts at 1000 once it has passed 8000,
        // after roughly 2080 calls. A changing argument keeps the design from being computed once
        // and reused.
        f = f > 8000.0 ? 1000.0 : f * 1.001;
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BiquadDesign);
} // namespace

// The four-band exciter of one stereo crossover output, 512 samples a call at the enhancer's
// default drives and character. Items are samples of one channel (all four bands).
void HarmonicExciterStereoBlock512 (benchmark::State& state)
{
    mavelo::HarmonicExciter exciter;
    exciter.prepare (48000.0);
    exciter.setBias (mavelo::exciterBias (40.0));
    const auto s = mavelo::HarmonicExciter::Settings::fromDrive ({ 30.0, 15.0, 20.0, 35.0 });
    std::vector<double> bands[2][4], out[2] = { std::vector<double> (512), std::vector<double> (512) };
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
        {
            // The seeds run from 10 to 17, one for each band and channel (channel 1, band 2 gets
            // 16), so no two inputs are alike.
            bands[c][k] = noise (512, (unsigned) (10 + 4 * c + k));
            for (auto& x : bands[c][k])
                x *= 0.3;
        }
    const double* in[2][4];
    // The pointers are taken after the bands are filled, because assigning a vector can replace
    // its storage. The bands must not be resized from here on.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            in[c][k] = bands[c][k].data();
    double* outputs[2] = { out[0].data(), out[1].data() };
    std::array<double, 4> peaks {};
    for (auto _ : state)
    {
        // The inputs are passed as const and the results go to separate buffers, so no refill is
        // needed between passes.
        exciter.process (in, outputs, 2, 512, s, peaks);
        benchmark::DoNotOptimize (out[0].data());
    }
    state.SetItemsProcessed (state.iterations() * 1024);
}
BENCHMARK (HarmonicExciterStereoBlock512);
