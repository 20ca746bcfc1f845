// Natural logarithm and exponential of four doubles at once, for code built for AVX2 with FMA:
// the same series and reductions as PairMath.h, on 256-bit lanes. Only call these from
// functions that carry the same target and only on processors that have it. Builds without
// run-time dispatch compile none of this; their callers take the pairs of PairMath.h.
#pragma once

#include "dsp/VectorPaths.h"

#if MAVELO_X86_DISPATCH
#include <immintrin.h>

#define MAVELO_QUAD_TARGET __attribute__ ((target ("avx2,fma"), always_inline))

namespace mavelo::quadmath
{
// a + b x, in one rounding.
MAVELO_QUAD_TARGET inline __m256d term (double a, double b, __m256d x) noexcept
{
    return _mm256_fmadd_pd (_mm256_set1_pd (b), x, _mm256_set1_pd (a));
}

// ln x for four positive normal doubles (callers floor levels at 1e-12).
MAVELO_QUAD_TARGET inline __m256d ln (__m256d x) noexcept
{
    const __m256i bits = _mm256_castpd_si256 (x);
    // Mantissa in [1, 2): the fraction bits under the exponent of 1.0.
    __m256d m = _mm256_castsi256_pd (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000FFFFFFFFFFFFFLL)),
                                                      _mm256_set1_epi64x (0x3FF0000000000000LL)));
    // The biased exponent as a double, exactly: (2^52 + e) - 2^52.
    const __m256d magic = _mm256_set1_pd (4503599627370496.0);
    __m256d e = _mm256_sub_pd (_mm256_castsi256_pd (_mm256_or_si256 (_mm256_srli_epi64 (bits, 52), _mm256_castpd_si256 (magic))), magic);
    e = _mm256_sub_pd (e, _mm256_set1_pd (1023.0));
    // Fold m into [sqrt(1/2), sqrt(2)) so that the series converges fast.
    const __m256d big = _mm256_cmp_pd (m, _mm256_set1_pd (1.4142135623730951), _CMP_GT_OQ);
    m = _mm256_blendv_pd (m, _mm256_mul_pd (m, _mm256_set1_pd (0.5)), big);
    e = _mm256_add_pd (e, _mm256_and_pd (big, _mm256_set1_pd (1.0)));
    // ln m = 2 atanh f with f = (m - 1) / (m + 1), |f| <= 0.1716: the series to f^11.
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d f = _mm256_div_pd (_mm256_sub_pd (m, one), _mm256_add_pd (m, one));
    const __m256d s = _mm256_mul_pd (f, f), s2 = _mm256_mul_pd (s, s), s4 = _mm256_mul_pd (s2, s2);
    const __m256d low = _mm256_fmadd_pd (s2, term (1.0 / 5.0, 1.0 / 7.0, s), term (1.0, 1.0 / 3.0, s));
    const __m256d p = _mm256_fmadd_pd (s4, term (1.0 / 9.0, 1.0 / 11.0, s), low);
    const __m256d lnm = _mm256_mul_pd (_mm256_add_pd (f, f), p);
    const __m256d ln2hi = _mm256_set1_pd (6.93147180369123816490e-01);
    const __m256d ln2lo = _mm256_set1_pd (1.90821492927058770002e-10);
    return _mm256_fmadd_pd (e, ln2hi, _mm256_fmadd_pd (e, ln2lo, lnm));
}

// e^y for four doubles; y is clamped to +-700 so that the result stays a normal number.
MAVELO_QUAD_TARGET inline __m256d exp (__m256d y) noexcept
{
    y = _mm256_min_pd (_mm256_max_pd (y, _mm256_set1_pd (-700.0)), _mm256_set1_pd (700.0));
    const __m128i n32 = _mm256_cvtpd_epi32 (_mm256_mul_pd (y, _mm256_set1_pd (1.4426950408889634)));
    const __m256d n = _mm256_cvtepi32_pd (n32);
    const __m256d ln2hi = _mm256_set1_pd (6.93147180369123816490e-01);
    const __m256d ln2lo = _mm256_set1_pd (1.90821492927058770002e-10);
    const __m256d r = _mm256_fnmadd_pd (n, ln2lo, _mm256_fnmadd_pd (n, ln2hi, y));
    // e^r by its Taylor series to r^9 / 9! (|r| <= 0.347), in Estrin's order.
    const __m256d r2 = _mm256_mul_pd (r, r), r4 = _mm256_mul_pd (r2, r2), r8 = _mm256_mul_pd (r4, r4);
    const __m256d q0 = _mm256_fmadd_pd (r2, term (1.0 / 2.0, 1.0 / 6.0, r), term (1.0, 1.0, r));
    const __m256d q1 = _mm256_fmadd_pd (r2, term (1.0 / 720.0, 1.0 / 5040.0, r), term (1.0 / 24.0, 1.0 / 120.0, r));
    const __m256d p = _mm256_fmadd_pd (r8, term (1.0 / 40320.0, 1.0 / 362880.0, r), _mm256_fmadd_pd (r4, q1, q0));
    // 2^n from its exponent bits; n + 1023 lies within 13 .. 2033 here.
    const __m256i biased = _mm256_cvtepi32_epi64 (_mm_add_epi32 (n32, _mm_set1_epi32 (1023)));
    return _mm256_mul_pd (p, _mm256_castsi256_pd (_mm256_slli_epi64 (biased, 52)));
}
} // namespace mavelo::quadmath
#endif
