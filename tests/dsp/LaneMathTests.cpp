// The vector logarithm and exponential of the gain computers, against the C library over the
// ranges the products feed them (levels from the 1e-12 floor up, exponents of gains and knees).
#include <gtest/gtest.h>

#include "dsp/PairMath.h"
#include "dsp/QuadMath.h"

#include <cmath>
#include <vector>

namespace
{
// The steps are geometric, about 134 to a decade, so the tiny levels are covered as densely as the
// large ones.
std::vector<double> levels()
{
    std::vector<double> v;
    for (double x = 1.0e-12; x < 1.0e6; x *= 1.0173)
        v.push_back (x);
    v.push_back (1.0);
    v.push_back (std::sqrt (2.0));
    v.push_back (std::nextafter (std::sqrt (2.0), 2.0));
    return v;
}

std::vector<double> exponents()
{
    std::vector<double> v;
    // Steps of 0.0137 from -60 pass over 0 without landing on it, hence the separate 0.0 below.
    for (double y = -60.0; y <= 60.0; y += 0.0137)
        v.push_back (y);
    v.push_back (0.0);
    return v;
}

#if MAVELO_X86_DISPATCH
// The target attribute allows AVX2 and FMA in this function alone, so callers must check the
// processor first. Both outputs need at least in.size() elements, and a remainder of fewer than
// four inputs is left unprocessed.
__attribute__ ((target ("avx2,fma"))) void quad (const std::vector<double>& in, std::vector<double>& lnOut, std::vector<double>& expOut)
{
    for (size_t i = 0; i + 4 <= in.size(); i += 4)
    {
        const __m256d x = _mm256_loadu_pd (in.data() + i);
        // The exponent list holds zero and negative values, so the logarithm's input is clamped to
        // a positive floor.
        _mm256_storeu_pd (lnOut.data() + i, mavelo::quadmath::ln (_mm256_max_pd (x, _mm256_set1_pd (1.0e-300))));
        _mm256_storeu_pd (expOut.data() + i, mavelo::quadmath::exp (x));
    }
}
#endif
} // namespace

TEST (LaneMath, PairsAgreeWithTheLibrary)
{
    using namespace mavelo::pairmath;
    alignas (16) double out[2];
    for (double x : levels())
    {
        store (out, ln (set1 (x)));
        // The allowance is absolute while |ln x| is below 1 and relative beyond: at 1e-12, ln x is
        // about -27.6 and the allowance about 8.3e-10.
        EXPECT_NEAR (out[0], std::log (x), 3.0e-11 * std::max (1.0, std::abs (std::log (x)))) << x;
        EXPECT_EQ (out[0], out[1]);
    }
    for (double y : exponents())
    {
        store (out, exp (set1 (y)));
        // A ratio keeps the check equally strict from e^-60 to e^60.
        EXPECT_NEAR (out[0] / std::exp (y), 1.0, 3.0e-11) << y;
    }
    store (out, exp (set1 (0.0)));
    EXPECT_EQ (out[0], 1.0) << "no change gives a gain of exactly 1";
}

#if MAVELO_X86_DISPATCH
TEST (LaneMath, QuadsAgreeWithTheLibrary)
{
    if (! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma"))
        GTEST_SKIP() << "no AVX2 and FMA here";

    for (const auto& in : { levels(), exponents() })
    {
        auto padded = in;
        // Rounds up to whole registers, 5 becoming 8, so quad reaches the last real input.
        padded.resize ((in.size() + 3) & ~size_t (3), 1.0);
        std::vector<double> lnOut (padded.size()), expOut (padded.size());
        quad (padded, lnOut, expOut);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const double x = in[i];
            // Both lists go through both functions, so these conditions pick the results that have
            // a meaningful reference.
            if (x > 0.0)
            {
                EXPECT_NEAR (lnOut[i], std::log (x), 3.0e-11 * std::max (1.0, std::abs (std::log (x)))) << x;
            }
            if (std::abs (x) <= 60.0)
            {
                EXPECT_NEAR (expOut[i] / std::exp (x), 1.0, 3.0e-11) << x;
            }
        }
    }
    std::vector<double> zero (4, 0.0), lnOut (4), expOut (4);
    quad (zero, lnOut, expOut);
    EXPECT_EQ (expOut[0], 1.0) << "no change gives a gain of exactly 1";
}
#endif
