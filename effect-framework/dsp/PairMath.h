// Natural logarithm and exponential of two doubles at once (SSE2, the x86-64 baseline). The
// gain computers run these on every sample of every band; glibc's scalar calls cost several
// times as much. Both agree with std::log and std::exp to within 3e-11 (relative) over the ranges
// used, far below anything a level in dB can show.
#pragma once

#include <emmintrin.h>

namespace mavelo::pairmath
{
// ln x for two positive normal doubles (callers floor levels at 1e-12).
inline __m128d ln (__m128d x) noexcept
{
    const __m128i bits = _mm_castpd_si128 (x);
    // Mantissa in [1, 2): the fraction bits under the exponent of 1.0.
    __m128d m = _mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi64x (0x000FFFFFFFFFFFFFLL)),
                                                _mm_set1_epi64x (0x3FF0000000000000LL)));
    // The biased exponent as a double, exactly: (2^52 + e) - 2^52.
    const __m128d magic = _mm_set1_pd (4503599627370496.0);
    __m128d e = _mm_sub_pd (_mm_castsi128_pd (_mm_or_si128 (_mm_srli_epi64 (bits, 52), _mm_castpd_si128 (magic))), magic);
    e = _mm_sub_pd (e, _mm_set1_pd (1023.0));
    // Fold m into [sqrt(1/2), sqrt(2)) so that the series converges fast.
    const __m128d big = _mm_cmpgt_pd (m, _mm_set1_pd (1.4142135623730951));
    m = _mm_or_pd (_mm_andnot_pd (big, m), _mm_and_pd (big, _mm_mul_pd (m, _mm_set1_pd (0.5))));
    e = _mm_add_pd (e, _mm_and_pd (big, _mm_set1_pd (1.0)));
    // ln m = 2 atanh f with f = (m - 1) / (m + 1), |f| <= 0.1716: the series to f^11 is
    // good to 2e-11 (1e-10 dB), evaluated in Estrin's order to keep the chain short.
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d f = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
    const __m128d s = _mm_mul_pd (f, f), s2 = _mm_mul_pd (s, s), s4 = _mm_mul_pd (s2, s2);
    const auto term = [s] (double a, double b) { return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (_mm_set1_pd (b), s)); };
    const __m128d low = _mm_add_pd (term (1.0, 1.0 / 3.0), _mm_mul_pd (s2, term (1.0 / 5.0, 1.0 / 7.0)));
    const __m128d p = _mm_add_pd (low, _mm_mul_pd (s4, term (1.0 / 9.0, 1.0 / 11.0)));
    const __m128d lnm = _mm_mul_pd (_mm_add_pd (f, f), p);
    const __m128d ln2hi = _mm_set1_pd (6.93147180369123816490e-01);
    const __m128d ln2lo = _mm_set1_pd (1.90821492927058770002e-10);
    return _mm_add_pd (_mm_mul_pd (e, ln2hi), _mm_add_pd (_mm_mul_pd (e, ln2lo), lnm));
}

// e^y for two doubles; y is clamped to +-700 so that the result stays a normal number.
inline __m128d exp (__m128d y) noexcept
{
    y = _mm_min_pd (_mm_max_pd (y, _mm_set1_pd (-700.0)), _mm_set1_pd (700.0));
    const __m128i n32 = _mm_cvtpd_epi32 (_mm_mul_pd (y, _mm_set1_pd (1.4426950408889634)));
    const __m128d n = _mm_cvtepi32_pd (n32);
    const __m128d ln2hi = _mm_set1_pd (6.93147180369123816490e-01);
    const __m128d ln2lo = _mm_set1_pd (1.90821492927058770002e-10);
    const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (n, ln2hi)), _mm_mul_pd (n, ln2lo));
    // e^r by its Taylor series to r^9 / 9! (|r| <= 0.347, good to 3e-11), in Estrin's order.
    const __m128d r2 = _mm_mul_pd (r, r), r4 = _mm_mul_pd (r2, r2), r8 = _mm_mul_pd (r4, r4);
    const auto term = [r] (double a, double b) { return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (_mm_set1_pd (b), r)); };
    const __m128d q0 = _mm_add_pd (term (1.0, 1.0), _mm_mul_pd (r2, term (1.0 / 2.0, 1.0 / 6.0)));
    const __m128d q1 = _mm_add_pd (term (1.0 / 24.0, 1.0 / 120.0), _mm_mul_pd (r2, term (1.0 / 720.0, 1.0 / 5040.0)));
    const __m128d p = _mm_add_pd (_mm_add_pd (q0, _mm_mul_pd (r4, q1)), _mm_mul_pd (r8, term (1.0 / 40320.0, 1.0 / 362880.0)));
    // 2^n from its exponent bits; n + 1023 lies within 13 .. 2033 here.
    const __m128i biased = _mm_add_epi32 (n32, _mm_set1_epi32 (1023));
    const __m128i wide = _mm_unpacklo_epi32 (biased, _mm_setzero_si128());
    return _mm_mul_pd (p, _mm_castsi128_pd (_mm_slli_epi64 (wide, 52)));
}
} // namespace mavelo::pairmath
