// The block shaper against AdaaShaper::process run sample by sample.
#include "AudioMeasure.h"
#include "dsp/ShaperBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace mavelo;

namespace
{
using measure::noise;

struct Signal
{
    const char* name;
    std::vector<double> samples;
};

std::vector<Signal> signals()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Signal> s;
    s.push_back ({ "silence", std::vector<double> (700, 0.0) });
    s.push_back ({ "constant", std::vector<double> (300, 0.7) });
    s.push_back ({ "noise 0.5", noise (3000, 0.5, 1) });
    s.push_back ({ "noise 4", noise (3000, 4.0, 2) });
    s.push_back ({ "noise 40", noise (3000, 40.0, 3) }); // ln cosh beyond the log1p term
    s.push_back ({ "quiet noise", noise (2000, 1.0e-3, 4) });

    std::vector<double> slow, steps, sine;
    for (int i = 0; i < 2000; ++i)
    {
        slow.push_back (0.9 * std::sin (2.0e-6 * i));                   // every step on the midpoint path
        steps.push_back (0.3 + (i / 2) * 2.0e-5 + (i % 2) * 0.9e-5);     // steps either side of 1e-5
        sine.push_back (1.5 * std::sin (0.05 * i) + 0.2);
    }
    s.push_back ({ "slow sine", slow });
    s.push_back ({ "steps around the threshold", steps });
    s.push_back ({ "sine", sine });

    auto wild = noise (1001, 2.0, 5);
    const double extremes[] = { nan, inf, -inf, 1.0e300, -1.0e300, 1.0e30, -1.0e30, 2.0e30, 1.0e29, -0.0,
                                std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max() };
    for (size_t k = 0; k < std::size (extremes); ++k)
    {
        wild[37 * k + 3] = extremes[k];
        wild[37 * k + 4] = extremes[(k + 5) % std::size (extremes)];
        wild[37 * k + 20] = extremes[k];
    }
    s.push_back ({ "huge and non-finite", wild });
    return s;
}

// The per-sample difference quotient carries the rounding of its two antiderivatives divided by
// the step: ln cosh evaluated a last bit differently may move it that far, no further.
double tolerance (const AdaaShaper& shaper, double reference, double x0, double x1)
{
    const double dx = x0 - x1;
    const double relative = 1.0e-12 * std::abs (reference);
    if (! (std::abs (dx) > 1.0e-5))
        return relative;
    const double scale = std::max ({ 1.0, std::abs (x0 + shaper.bias), std::abs (x1 + shaper.bias) });
    return relative + 8.0 * std::numeric_limits<double>::epsilon() * shaper.norm * scale / std::abs (dx);
}

double limited (double x)
{
    if (! (std::abs (x) <= AdaaShaper::inputLimit))
        return x > 0.0 ? AdaaShaper::inputLimit : (x < 0.0 ? -AdaaShaper::inputLimit : 0.0);
    return x;
}
} // namespace

// Whole signals in uneven blocks (odd lengths, one sample, longer than the internal chunk, and
// empty calls) give the per-sample outputs and leave the same state, for several biases and a
// bias set between blocks; both register widths.
TEST (ShaperBlock, MatchesThePerSampleShaper)
{
    const int blockSizes[] = { 1, 2, 7, 0, 64, 255, 256, 257, 600, 3 };
    for (auto* shapeFn : { &shapeBlock, &shapeBlockTwoWide })
        for (double bias : { 0.0, 0.03, 0.15, -0.4, 3.0 })
            for (const auto& signal : signals())
            {
                SCOPED_TRACE (std::string (signal.name) + ", bias " + std::to_string (bias)
                              + (shapeFn == &shapeBlock ? "" : ", two wide"));
                AdaaShaper perSample, block;
                perSample.setBias (bias);
                perSample.reset();
                block = perSample;

                auto data = signal.samples;
                size_t pos = 0;
                int worst = 0;
                for (int call = 0; pos < data.size(); ++call)
                {
                    if (call == 5)
                    {
                        perSample.setBias (bias + 0.05); // the next quotient spans the old and new curve
                        block.setBias (bias + 0.05);
                    }
                    const int n = (int) std::min ((size_t) blockSizes[call % std::size (blockSizes)], data.size() - pos);
                    std::vector<double> expected ((size_t) n), previous ((size_t) n);
                    for (int i = 0; i < n; ++i)
                    {
                        previous[(size_t) i] = perSample.lastInput;
                        expected[(size_t) i] = perSample.process (data[pos + (size_t) i]);
                    }
                    shapeFn (block, data.data() + pos, n);
                    for (int i = 0; i < n; ++i)
                    {
                        const double x0 = limited (signal.samples[pos + (size_t) i]);
                        const double got = data[pos + (size_t) i], want = expected[(size_t) i];
                        if (! (std::abs (got - want) <= tolerance (perSample, want, x0, previous[(size_t) i])) && worst++ < 5)
                            ADD_FAILURE() << "sample " << pos + (size_t) i << ": " << got << " instead of " << want;
                    }
                    EXPECT_EQ (block.lastInput, perSample.lastInput) << "after sample " << pos + (size_t) n;
                    EXPECT_NEAR (block.lastAntiderivative, perSample.lastAntiderivative,
                                 4.0 * std::numeric_limits<double>::epsilon() * block.norm
                                     * std::max (1.0, std::abs (block.lastInput + block.bias)))
                        << "after sample " << pos + (size_t) n;
                    pos += (size_t) n;
                }
                for (double y : data)
                    ASSERT_TRUE (std::isfinite (y));
            }
}

// Most samples agree to the last bit: the block takes the per-sample shaper's operations.
TEST (ShaperBlock, AgreesBitForBitOnAlmostEverySample)
{
    for (auto* shapeFn : { &shapeBlock, &shapeBlockTwoWide })
    {
        AdaaShaper perSample, block;
        perSample.setBias (0.15);
        auto data = noise (20000, 3.0, 9);
        int same = 0;
        std::vector<double> expected;
        for (double x : data)
            expected.push_back (perSample.process (x));
        block.setBias (0.15);
        shapeFn (block, data.data(), (int) data.size());
        for (size_t i = 0; i < data.size(); ++i)
            same += data[i] == expected[i] ? 1 : 0;
        EXPECT_GT (same, 19600) << "of 20000";
    }
}

// ln (1 + e^(-2a)) from the cells against the same in long double: within about an ulp of ln 2
// everywhere, at the cells' edges, at the limit where the term is dropped and beyond it.
TEST (LogCoshTail, FollowsTheExactTermToAnUlpOfLnTwo)
{
    using Real = long double;
    const auto exact = [] (double a) { return (double) std::log1p (std::exp (-2.0L * (Real) a)); };
    std::vector<double> points { 0.0, 1.0e-300, 1.0e-9, 0.5 / 16.0, 19.99, 20.0, 20.5, 40.0, 1.0e30 };
    for (int k = 0; k <= 16 * 21; ++k)
        for (double edge : { -0.5, 0.5 })
            points.push_back (std::max (0.0, (k + edge) / 16.0));
    auto random = noise (200000, 11.0, 21);
    for (double r : random)
        points.push_back (std::abs (r));
    double worst = 0.0, worstAt = 0.0;
    for (double a : points)
    {
        const double error = std::abs (logCoshTail (a) - exact (a));
        if (error > worst)
            worst = error, worstAt = a;
    }
    EXPECT_LE (worst, 2.5e-16) << "at " << worstAt;
}

// The shaper against its exact form, ln cosh from the C library's exp and log1p, a sample at a
// time: the outputs agree within the allowance the block and per-sample forms have between
// them, for every signal and bias above.
TEST (LogCoshTail, ShapesAsTheExactFormWithinItsRounding)
{
    for (double bias : { 0.0, 0.03, 0.15, -0.4, 3.0 })
        for (const auto& signal : signals())
        {
            SCOPED_TRACE (std::string (signal.name) + ", bias " + std::to_string (bias));
            AdaaShaper shaper;
            shaper.setBias (bias);
            shaper.reset();
            const auto exactF = [&] (double x) {
                const double a = std::abs (x + shaper.bias);
                return shaper.norm * ((a + std::log1p (std::exp (-2.0 * a)) - 0.69314718055994530942) - x * shaper.tanhBias);
            };
            double lastX = 0.0, lastF = exactF (0.0);
            int worst = 0;
            for (size_t i = 0; i < signal.samples.size(); ++i)
            {
                const double x = limited (signal.samples[i]);
                const double F = exactF (x), dx = x - lastX;
                double want = std::abs (dx) > 1.0e-5 ? (F - lastF) / dx : shaper.shape (0.5 * (x + lastX));
                want = std::min (shaper.norm * (1.0 - shaper.tanhBias), std::max (shaper.norm * (-1.0 - shaper.tanhBias), want));
                const double got = shaper.process (signal.samples[i]);
                if (! (std::abs (got - want) <= tolerance (shaper, want, x, lastX)) && worst++ < 5)
                    ADD_FAILURE() << "sample " << i << ": " << got << " instead of " << want;
                lastX = x;
                lastF = F;
            }
        }
}

// The gains on the way in and the scale on the way out, folded into the block, give what the
// two passes around shapeBlock give, to the bit, over uneven blocks.
TEST (ShaperBlock, ScaledBlocksMatchThePassesAroundThem)
{
    const int blockSizes[] = { 1, 7, 256, 0, 300, 33 };
    for (const auto& signal : signals())
    {
        SCOPED_TRACE (signal.name);
        const size_t n = signal.samples.size();
        std::vector<double> gains (n);
        for (size_t i = 0; i < n; ++i)
            gains[i] = 0.5 + 0.4 * std::sin (0.01 * (double) i);
        auto passes = signal.samples, folded = signal.samples;
        AdaaShaper a, b;
        a.setBias (0.15);
        b = a;
        size_t pos = 0;
        for (int call = 0; pos < n; ++call)
        {
            const int len = (int) std::min ((size_t) blockSizes[call % std::size (blockSizes)], n - pos);
            for (int i = 0; i < len; ++i)
                passes[pos + (size_t) i] *= gains[pos + (size_t) i];
            shapeBlock (a, passes.data() + pos, len);
            for (int i = 0; i < len; ++i)
                passes[pos + (size_t) i] *= 0.9;
            shapeBlockScaled (b, folded.data() + pos, len, gains.data() + pos, 0.9);
            pos += (size_t) len;
        }
        int mismatches = 0;
        for (size_t i = 0; i < n; ++i)
            if (! (folded[i] == passes[i]) && mismatches++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << folded[i] << " instead of " << passes[i];
        EXPECT_EQ (b.lastInput, a.lastInput);
        EXPECT_EQ (b.lastAntiderivative, a.lastAntiderivative);
    }
}
