// Key and tuning accuracy on synthetic music that the test renders itself (fixed seeds):
// 24 keys x three materials x five detunings, clean and with pink noise at 20 dB SNR, at
// 44.1 and 48 kHz, fed to the analyser in 512-sample blocks.

#include "SyntheticMusic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace mavelo;
using namespace mavelo::synth;

namespace
{
const char* const materialNames[] = { "cadence", "scale", "arpeggio" };
const double detunings[] = { 0.0, 7.0, -13.0, 25.0, 45.0 };
const double rates[] = { 44100.0, 48000.0 };

struct Outcome
{
    bool exact = false;
    double weighted = 0.0;
    double centsError = 0.0;
};

// Each clip gets its own analyser, so nothing carries over between clips or threads. The last
// block is cut to the samples left.
Outcome analyse (const Clip& clip, std::uint32_t seed)
{
    const auto audio = render (clip, seed);
    auto analyser = std::make_unique<ChromaAnalyser>();
    analyser->prepareAnalyser (clip.rate);
    for (size_t i = 0; i < audio.size(); i += 512)
        analyser->pushSamples (audio.data() + i, (int) std::min<size_t> (512, audio.size() - i));
    const auto e = estimateKey (*analyser);
    Outcome o;
    o.exact = e.candidates[0].tonic == clip.tonic && e.candidates[0].minor == clip.minor;
    o.weighted = weightedScore (e.candidates[0], clip.tonic, clip.minor);
    // A plain difference without wrapping by a semitone: an estimate of -55 for a clip at +45
    // counts as 100 cents off, not 0.
    o.centsError = std::abs (e.cents - clip.cents);
    return o;
}
} // namespace

TEST (ZoravelAccuracy, SyntheticKeysAndTuning)
{
    // 2 rates x 2 noise settings x 3 materials x 24 keys x 5 detunings = 1440 clips. Keys 0 to 11
    // are major and 12 to 23 minor, so key 21 is A minor. The table below relies on this nesting.
    std::vector<Clip> clips;
    for (double rate : rates)
        for (int noisy = 0; noisy < 2; ++noisy)
            for (int m = 0; m < 3; ++m)
                for (int key = 0; key < 24; ++key)
                    for (double cents : detunings)
                        clips.push_back ({ (Material) m, key % 12, key >= 12, cents, noisy == 1, rate });

    // Sized before the threads start, so each worker writes only to the elements it has claimed
    // and no lock is needed.
    std::vector<Outcome> outcomes (clips.size());
    std::atomic<size_t> next { 0 };
    // hardware_concurrency may return 0, so at least one worker is forced.
    const unsigned workers = std::max (1u, std::min (8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back ([&] {
            // fetch_add hands out each index once. The seed comes from the index, not the thread,
            // so the results don't depend on scheduling.
            for (size_t i; (i = next.fetch_add (1)) < clips.size();)
                outcomes[i] = analyse (clips[i], (std::uint32_t) (1000 + i));
        });
    for (auto& t : pool)
        t.join();

    size_t exact = 0;
    double weighted = 0.0;
    std::printf ("%-9s %-6s %6s %8s %9s %10s\n", "material", "noise", "rate", "exact%", "weighted", "max|dc|");
    // Key and detuning are the two innermost loops, so 24 x 5 = 120 neighbouring clips share
    // material, noise and rate and form one of 12 rows.
    const size_t perRow = 24 * std::size (detunings);
    for (size_t row = 0; row < clips.size() / perRow; ++row)
    {
        size_t rowExact = 0;
        double rowWeighted = 0.0, rowCents = 0.0;
        for (size_t i = row * perRow; i < (row + 1) * perRow; ++i)
        {
            const auto& c = clips[i];
            const auto& o = outcomes[i];
            rowExact += o.exact ? 1 : 0;
            rowWeighted += o.weighted;
            rowCents = std::max (rowCents, o.centsError);
            // A scale may miss its key without failing here; the miss still lowers the overall
            // shares. The tuning limit below holds for scales too.
            if (c.material != Material::scale)
            {
                EXPECT_TRUE (o.exact) << materialNames[(int) c.material] << " tonic " << c.tonic
                                      << (c.minor ? " minor " : " major ") << c.cents << " c "
                                      << (c.noisy ? "noisy " : "clean ") << c.rate;
            }
            EXPECT_LE (o.centsError, 5.0) << materialNames[(int) c.material] << " tonic " << c.tonic
                                          << (c.minor ? " minor " : " major ") << c.cents << " c "
                                          << (c.noisy ? "noisy " : "clean ") << c.rate;
        }
        const auto& c = clips[row * perRow];
        std::printf ("%-9s %-6s %6.0f %7.1f%% %9.4f %10.2f\n", materialNames[(int) c.material],
                     c.noisy ? "pink20" : "clean", c.rate, 100.0 * (double) rowExact / (double) perRow,
                     rowWeighted / (double) perRow, rowCents);
        exact += rowExact;
        weighted += rowWeighted;
    }
    const double exactShare = (double) exact / (double) clips.size();
    const double weightedMean = weighted / (double) clips.size();
    std::printf ("overall: %zu clips, exact %.2f%%, weighted %.4f\n", clips.size(), 100.0 * exactShare, weightedMean);
    // Of 1440 clips at least 1412 must be exact, which leaves 28 misses. The second limit also
    // asks that misses be close: 28 at 0.5 give a mean of 0.9903 and pass, 28 at 0.3 give 0.9864
    // and fail.
    EXPECT_GE (exactShare, 0.98);
    EXPECT_GE (weightedMean, 0.99);
}
