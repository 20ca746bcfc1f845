/*
 * Names the most likely key from the analyser's histograms. foldChroma measures the tuning offset,
 * folds the 120 fine bins into 12 pitch classes and mixes in the bass; estimateKey correlates that
 * chroma with the profiles for each key and turns the scores into probabilities. It reads the
 * analyser through relaxed atomics without stopping it, so values taken during feeding may come
 * from slightly different moments.
 */
#include "engine/KeyEstimator.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

// estimateKey takes rows mode, mode + 2 and mode + 4, so major and minor must keep alternating.
// The rows may differ in scale, since correlation ignores it.
const std::array<Chroma, 6> keyProfiles { {
    { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 },
    { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 },
    { 0.748, 0.060, 0.488, 0.082, 0.670, 0.460, 0.096, 0.715, 0.104, 0.366, 0.057, 0.400 },
    { 0.712, 0.084, 0.474, 0.618, 0.049, 0.460, 0.105, 0.747, 0.404, 0.067, 0.133, 0.330 },
    { 0.238, 0.006, 0.111, 0.006, 0.137, 0.094, 0.016, 0.214, 0.009, 0.080, 0.008, 0.081 },
    { 0.220, 0.006, 0.104, 0.123, 0.019, 0.103, 0.012, 0.214, 0.062, 0.022, 0.061, 0.052 },
} };

namespace
{
constexpr double pi = 3.14159265358979323846264338327950;
// Smaller values sharpen the ranking: a key scoring 0.03 below the best gets exp(-1) = 0.37 of its
// weight.
constexpr double temperature = 0.03;

int wrap12 (long v) noexcept
{
    const long r = v % 12;
    return (int) (r < 0 ? r + 12 : r);
}

// cos and sin of the ten sub-semitone positions, in tenths of a turn.
struct TenthTurns
{
    double cosine[10], sine[10];
    TenthTurns() noexcept
    {
        for (int m = 0; m < 10; ++m)
        {
            cosine[m] = std::cos (2.0 * pi * m / 10.0);
            sine[m] = std::sin (2.0 * pi * m / 10.0);
        }
    }
};
const TenthTurns tenthTurns;

// An all-zero chroma stays all zero instead of being divided by zero.
void normalise (Chroma& c) noexcept
{
    double sum = 0.0;
    for (double v : c)
        sum += v;
    if (sum > 0.0)
        for (double& v : c)
            v /= sum;
}
} // namespace

double tuningCents (const ChromaAnalyser& analyser) noexcept
{
    double x = 0.0, y = 0.0;
    for (int j = 0; j < ChromaAnalyser::numPitchBins; ++j)
    {
        const double e = analyser.accFull[(size_t) j].load (std::memory_order_relaxed);
        // Positions within a semitone are added as angles, so they wrap: equal energy at 9 and 1
        // averages to 0, not to 5. Energy at 1 alone gives +10 cents, at 9 alone -10.
        x += e * tenthTurns.cosine[j % 10];
        y += e * tenthTurns.sine[j % 10];
    }
    if (x == 0.0 && y == 0.0)
        return 0.0;
    return std::atan2 (y, x) / (2.0 * pi) * 100.0;
}

Chroma foldChroma (const ChromaAnalyser& analyser) noexcept
{
    const double d = tuningCents (analyser) / 100.0;

    // The distance to the nearest corrected semitone repeats every ten bins: one weight each.
    double weights[10];
    for (int m = 0; m < 10; ++m)
    {
        const double c = m / 10.0 - d;
        // The weight is 1 on a corrected semitone and 0 halfway between two. With d = 0.1,
        // position 1 gets 1 and position 6 gets 0. It is squared below, so 25 cents off counts
        // half.
        weights[m] = std::cos (pi * std::abs (c - std::round (c)));
    }

    Chroma full {}, bass {};
    for (int i = 0; i < ChromaAnalyser::numPitchBins; ++i)
    {
        const double c = i / 10.0 - d;
        // Without a tuning offset, bin 119 is 11.9, rounds to 12 and wraps to C.
        const int p = wrap12 ((long) std::round (c));
        const double w = weights[i % 10];
        full[(size_t) p] += analyser.accFull[(size_t) i].load (std::memory_order_relaxed) * w * w;
        bass[(size_t) p] += analyser.accBass[(size_t) i].load (std::memory_order_relaxed) * w * w;
    }
    // Both are normalised before mixing, so bassWeight compares shares and not raw energy: at 0.5
    // the bass, if there is any, makes up a third of the chroma.
    normalise (full);
    normalise (bass);

    const double bassWeight = analyser.bassWeight.load (std::memory_order_relaxed);
    Chroma chroma {};
    for (size_t p = 0; p < 12; ++p)
        chroma[p] = full[p] + bassWeight * bass[p];
    normalise (chroma);
    return chroma;
}

double profileCorrelation (const Chroma& chroma, const Chroma& profile, int tonic) noexcept
{
    Chroma x {}, y {};
    double meanX = 0.0, meanY = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        // Rotates the chroma up to the tonic: for tonic 9, index 0 holds A.
        x[(size_t) k] = chroma[(size_t) wrap12 ((long) tonic + k)];
        y[(size_t) k] = profile[(size_t) k];
        meanX += x[(size_t) k];
        meanY += y[(size_t) k];
    }
    meanX /= 12.0;
    meanY /= 12.0;

    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (size_t k = 0; k < 12; ++k)
    {
        const double dx = x[k] - meanX, dy = y[k] - meanY;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt (sxx * syy) : 0.0;
}

KeyEstimate estimateKey (const ChromaAnalyser& analyser)
{
    const Chroma chroma = foldChroma (analyser);

    KeyEstimate result;
    result.candidates.reserve (24);
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            KeyCandidate k;
            k.tonic = tonic;
            k.minor = mode == 1;
            k.score = (profileCorrelation (chroma, keyProfiles[(size_t) mode], tonic)
                       + profileCorrelation (chroma, keyProfiles[(size_t) mode + 2], tonic)
                       + profileCorrelation (chroma, keyProfiles[(size_t) mode + 4], tonic)) / 3.0;
            result.candidates.push_back (k);
        }

    // Starts below the lowest possible correlation of -1. Subtracting the best score makes the
    // largest exponential 1, so the sum cannot be zero. With an empty chroma all scores are 0 and
    // each key gets 1/24.
    double best = -2.0;
    for (const auto& k : result.candidates)
        best = std::max (best, k.score);
    double sum = 0.0;
    for (auto& k : result.candidates)
        sum += (k.probability = std::exp ((k.score - best) / temperature));
    for (auto& k : result.candidates)
        k.probability /= sum;

    std::stable_sort (result.candidates.begin(), result.candidates.end(),
                      [] (const KeyCandidate& a, const KeyCandidate& b) { return a.score > b.score; });

    // Read again after the scoring, as a live analyser may have moved on.
    result.chroma = foldChroma (analyser);
    result.cents = tuningCents (analyser);
    const double rate = analyser.decimatedRate.load (std::memory_order_relaxed);
    const auto frames = analyser.frames.load (std::memory_order_relaxed);
    // Counts only frames that reached the histograms: 100 frames at 12000 Hz are 17.07 s.
    result.seconds = rate > 0.0 ? (double) frames * ChromaAnalyser::hopSize / rate : 0.0;
    return result;
}

} // namespace mavelo
