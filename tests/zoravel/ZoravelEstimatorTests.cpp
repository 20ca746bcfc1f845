// The key estimator on accumulators set by hand: no audio, no JUCE. Also run under the
// address and undefined-behaviour sanitisers.

#include "engine/KeyEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace mavelo;

namespace
{
// Returned through a pointer because the analyser holds atomics and cannot be copied. It is
// prepared before a test stores values, so what follows rests on those values alone.
std::unique_ptr<ChromaAnalyser> silentAnalyser()
{
    auto a = std::make_unique<ChromaAnalyser>();
    a->prepareAnalyser (44100.0);
    return a;
}

// The 120 bins lie 10 cents apart, ten to a semitone, with C at bin 0: bin 10 * p is pitch class p
// in tune, and bin 91 is A (90) plus 10 cents. Callers keep bin within 0 to 119.
void setFull (ChromaAnalyser& a, int bin, double v) { a.accFull[(size_t) bin].store (v); }

} // namespace

TEST (ZoravelEstimator, RotatedProfileRowRanksItsKeyFirst)
{
    for (int row = 0; row < 6; ++row)
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            auto a = silentAnalyser();
            // Rotates the row so that its index 0 lands on the tonic. For tonic 2, p = 2 reads
            // index 0 and p = 0 reads index 10; the + 12 keeps the left side of % from going
            // negative.
            for (int p = 0; p < 12; ++p)
                setFull (*a, 10 * p, keyProfiles[(size_t) row][(size_t) ((p - tonic + 12) % 12)]);
            const auto e = estimateKey (*a);
            ASSERT_EQ (e.candidates.size(), 24u);
            EXPECT_EQ (e.candidates[0].tonic, tonic) << "row " << row;
            EXPECT_EQ (e.candidates[0].minor, row % 2 == 1) << "row " << row << " tonic " << tonic;
            EXPECT_NEAR (e.cents, 0.0, 1e-12);
        }
}

TEST (ZoravelEstimator, ProfileAgainstItselfCorrelatesOne)
{
    EXPECT_NEAR (profileCorrelation (keyProfiles[0], keyProfiles[0], 0), 1.0, 1e-12);
    // The same profile rotated to D: D meets index 0 only with tonic 2.
    Chroma d {};
    for (int p = 0; p < 12; ++p)
        d[(size_t) p] = keyProfiles[0][(size_t) ((p - 2 + 12) % 12)];
    EXPECT_NEAR (profileCorrelation (d, keyProfiles[0], 2), 1.0, 1e-12);
    // The wrong tonic must score clearly lower, or a correlation that ignored its tonic argument
    // would pass as well.
    EXPECT_LT (profileCorrelation (d, keyProfiles[0], 0), 0.5);
    // Tonics outside 0..11 wrap instead of reading outside the chroma.
    EXPECT_NEAR (profileCorrelation (d, keyProfiles[0], -10), 1.0, 1e-12);
    EXPECT_NEAR (profileCorrelation (d, keyProfiles[0], 14), 1.0, 1e-12);
}

TEST (ZoravelEstimator, NothingHeardGivesUniformStableResult)
{
    auto a = silentAnalyser();
    const auto e = estimateKey (*a);
    ASSERT_EQ (e.candidates.size(), 24u);
    for (int i = 0; i < 24; ++i)
    {
        // With 24 equal scores the order comes from ties alone: majors C to B at 0 to 11, then
        // minors at 12 to 23. A sort that reordered ties would break this.
        EXPECT_EQ (e.candidates[(size_t) i].tonic, i % 12);
        EXPECT_EQ (e.candidates[(size_t) i].minor, i >= 12);
        EXPECT_EQ (e.candidates[(size_t) i].score, 0.0);
        EXPECT_NEAR (e.candidates[(size_t) i].probability, 1.0 / 24.0, 1e-15);
    }
    for (double c : e.chroma)
        EXPECT_EQ (c, 0.0);
    EXPECT_EQ (e.cents, 0.0);
    EXPECT_EQ (e.seconds, 0.0);
}

TEST (ZoravelEstimator, ConstantChromaScoresZero)
{
    auto a = silentAnalyser();
    for (int p = 0; p < 12; ++p)
        setFull (*a, 10 * p, 3.0);
    const auto e = estimateKey (*a);
    for (const auto& k : e.candidates)
    {
        // A flat chroma has no variance, so the correlation's denominator is zero up to rounding,
        // and the score has to come out as 0 and not as NaN.
        EXPECT_NEAR (k.score, 0.0, 1e-12);
        EXPECT_NEAR (k.probability, 1.0 / 24.0, 1e-9);
    }
    for (double c : e.chroma)
        EXPECT_NEAR (c, 1.0 / 12.0, 1e-12);
}

TEST (ZoravelEstimator, TuningAndFoldOfSingleBins)
{
    struct Case { std::vector<int> bins; double cents; int pitchClass; };
    const Case cases[] = {
        { { 91 }, 10.0, 9 },            // A plus 10 cents folds wholly to A
        { { 89 }, -10.0, 9 },
        { { 0 }, 0.0, 0 },
        { { 119 }, -10.0, 0 },          // B plus 90 cents is C minus 10 cents
    };
    for (const auto& c : cases)
    {
        auto a = silentAnalyser();
        for (int b : c.bins)
            setFull (*a, b, 1.0);
        const auto e = estimateKey (*a);
        EXPECT_NEAR (e.cents, c.cents, 1e-9);
        for (int p = 0; p < 12; ++p)
            EXPECT_NEAR (e.chroma[(size_t) p], p == c.pitchClass ? 1.0 : 0.0, 1e-9) << "class " << p;
    }
}

TEST (ZoravelEstimator, HalfSemitoneBinsGiveFiftyCentsInRange)
{
    // Every bin with j mod 10 = 5, plus the bass: at +50 cents, bin 0 rounds to -1 and must wrap.
    auto a = silentAnalyser();
    for (int j = 5; j < 120; j += 10)
    {
        setFull (*a, j, 1.0);
        a->accBass[(size_t) j].store (1.0);
    }
    // A trace just large enough to send bin 0 through the rounding: (0 - 5) / 10 = -0.5 goes to
    // -1, which has to become 11. Against the other bins it is far below the 1e-6 tolerances.
    a->accFull[0].store (1.0e-9);
    a->accBass[0].store (1.0e-9);
    const auto e = estimateKey (*a);
    EXPECT_NEAR (e.cents, 50.0, 1e-6);
    double sum = 0.0;
    for (double c : e.chroma)
    {
        EXPECT_TRUE (std::isfinite (c));
        sum += c;
    }
    EXPECT_NEAR (sum, 1.0, 1e-12);
    // Each half-semitone bin now sits on a corrected semitone: j = 10 p + 5 folds to p + 1.
    for (int p = 0; p < 12; ++p)
        EXPECT_NEAR (e.chroma[(size_t) p], 1.0 / 12.0, 1e-6);

    // The tie without the trace: 50 cents sharp and 50 cents flat describe these bins equally
    // well, and the estimate has to settle on the positive sign.
    auto only = silentAnalyser();
    for (int j = 5; j < 120; j += 10)
        setFull (*only, j, 1.0);
    EXPECT_NEAR (estimateKey (*only).cents, 50.0, 1e-6);
}

TEST (ZoravelEstimator, SoftmaxTemperature)
{
    auto a = silentAnalyser();
    // C major plus 0.3 of A minor: (p + 3) % 12 is 0 at p = 9. The mix spreads the scores, so the
    // ratios below differ from 1.
    for (int p = 0; p < 12; ++p)
        setFull (*a, 10 * p, keyProfiles[0][(size_t) p] + 0.3 * keyProfiles[1][(size_t) ((p + 3) % 12)]);
    const auto e = estimateKey (*a);
    double sum = 0.0;
    for (const auto& k : e.candidates)
        sum += k.probability;
    EXPECT_NEAR (sum, 1.0, 1e-12);
    const auto& best = e.candidates[0];
    for (const auto& k : e.candidates)
    {
        // Dividing by the best probability cancels the softmax denominator, so only the score
        // difference is left: 0.06 below gives e^-2, about 0.135.
        const double expected = std::exp ((k.score - best.score) / 0.03);
        // Temperature 0.03: a key 0.03 below the best has e^-1 times its probability.
        EXPECT_NEAR (k.probability / best.probability, expected, 1e-9 * std::max (1.0, expected));
    }
}

TEST (ZoravelEstimator, SecondsAndBassWeight)
{
    auto a = silentAnalyser();
    a->frames.store (52);
    setFull (*a, 0, 1.0);
    a->accBass[70].store (1.0);     // G in the bass
    a->bassWeight.store (1.0);
    const auto e = estimateKey (*a);
    EXPECT_NEAR (e.seconds, 52.0 * 2048.0 / 11025.0, 1e-12);
    // One unit in the full range and one in the bass at weight 1 share the normalised chroma
    // equally.
    EXPECT_NEAR (e.chroma[0], 0.5, 1e-12);
    EXPECT_NEAR (e.chroma[7], 0.5, 1e-12);
    a->bassWeight.store (0.0);
    EXPECT_NEAR (foldChroma (*a)[7], 0.0, 1e-12);
}
