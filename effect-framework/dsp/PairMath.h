// Two doubles at a time for the gain computers: a pair of lanes with the handful of operations
// they need, and the natural logarithm and exponential of both lanes. The gain computers run
// these on every sample of every band; glibc's scalar calls cost several times as much. ln and
// exp agree with std::log and std::exp to within 3e-11 (relative) over the ranges used, far
// below anything a level in dB can show.
//
// On x86-64 a pair is one SSE2 register (the x86-64 baseline). The plain C++ twin holds two
// doubles and performs the same operations in the same order, so both give the same numbers.
#pragma once

#include "dsp/VectorPaths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if MAVELO_X86_VECTORS
#include <emmintrin.h>
#endif

namespace mavelo::pairmath
{
namespace detail
{
inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

inline double fromBits (std::uint64_t b) noexcept
{
    double x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// One lane of the plain twin: the steps of the register forms, in the same order. (Built
// everywhere, so that the two forms can be compared on x86-64.)
inline double ln (double x) noexcept
{
    const std::uint64_t bits = bitsOf (x);
    double m = fromBits ((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double magic = 4503599627370496.0;
    double e = fromBits ((bits >> 52) | bitsOf (magic)) - magic;
    e = e - 1023.0;
    const bool big = m > 1.4142135623730951;
    m = big ? m * 0.5 : m;
    e = e + (big ? 1.0 : 0.0);
    const double f = (m - 1.0) / (m + 1.0);
    const double s = f * f, s2 = s * s, s4 = s2 * s2;
    const auto term = [s] (double a, double b) { return a + b * s; };
    const double low = term (1.0, 1.0 / 3.0) + s2 * term (1.0 / 5.0, 1.0 / 7.0);
    const double p = low + s4 * term (1.0 / 9.0, 1.0 / 11.0);
    const double lnm = (f + f) * p;
    return e * 6.93147180369123816490e-01 + (e * 1.90821492927058770002e-10 + lnm);
}

inline double exp (double y) noexcept
{
    y = y > -700.0 ? y : -700.0; // as the register form's max and min
    y = y < 700.0 ? y : 700.0;
    const auto n32 = (std::int32_t) std::nearbyint (y * 1.4426950408889634);
    const double n = (double) n32;
    const double r = (y - n * 6.93147180369123816490e-01) - n * 1.90821492927058770002e-10;
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const auto term = [r] (double a, double b) { return a + b * r; };
    const double q0 = term (1.0, 1.0) + r2 * term (1.0 / 2.0, 1.0 / 6.0);
    const double q1 = term (1.0 / 24.0, 1.0 / 120.0) + r2 * term (1.0 / 720.0, 1.0 / 5040.0);
    const double p = (q0 + r4 * q1) + r8 * term (1.0 / 40320.0, 1.0 / 362880.0);
    return p * fromBits ((std::uint64_t) (n32 + 1023) << 52);
}
} // namespace detail

#if MAVELO_X86_VECTORS
using Pair = __m128d;

inline Pair set1 (double v) noexcept { return _mm_set1_pd (v); }
inline Pair load (const double* p) noexcept { return _mm_load_pd (p); } // 16-byte aligned
inline void store (double* p, Pair v) noexcept { _mm_store_pd (p, v); }
inline Pair add (Pair a, Pair b) noexcept { return _mm_add_pd (a, b); }
inline Pair sub (Pair a, Pair b) noexcept { return _mm_sub_pd (a, b); }
inline Pair mul (Pair a, Pair b) noexcept { return _mm_mul_pd (a, b); }
// a > b ? a : b and a < b ? a : b in each lane, as the processor's max and min.
inline Pair max (Pair a, Pair b) noexcept { return _mm_max_pd (a, b); }
inline Pair min (Pair a, Pair b) noexcept { return _mm_min_pd (a, b); }
inline Pair abs (Pair a) noexcept { return _mm_and_pd (a, _mm_castsi128_pd (_mm_set1_epi64x (0x7FFFFFFFFFFFFFFFLL))); }
inline bool anyGreater (Pair a, Pair b) noexcept { return _mm_movemask_pd (_mm_cmpgt_pd (a, b)) != 0; }
inline bool anyLess (Pair a, Pair b) noexcept { return _mm_movemask_pd (_mm_cmplt_pd (a, b)) != 0; }
// Per lane: a <= b ? ifTrue : ifFalse.
inline Pair selectIfLessEqual (Pair a, Pair b, Pair ifTrue, Pair ifFalse) noexcept
{
    const Pair m = _mm_cmple_pd (a, b);
    return _mm_or_pd (_mm_and_pd (m, ifTrue), _mm_andnot_pd (m, ifFalse));
}
inline double larger (Pair v) noexcept { return std::max (_mm_cvtsd_f64 (v), _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v))); }

// The larger of a running peak and |x|, picked with maxsd: a branch would mispredict at random
// on noise.
inline double peakWith (double peak, double x) noexcept
{
    const __m128d magnitude = _mm_and_pd (_mm_set_sd (x), _mm_castsi128_pd (_mm_set1_epi64x (0x7FFFFFFFFFFFFFFFLL)));
    return _mm_cvtsd_f64 (_mm_max_sd (_mm_set_sd (peak), magnitude));
}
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
#else
struct Pair
{
    double lane[2];
};

inline Pair set1 (double v) noexcept { return { { v, v } }; }
inline Pair load (const double* p) noexcept { return { { p[0], p[1] } }; }
inline void store (double* p, Pair v) noexcept { p[0] = v.lane[0]; p[1] = v.lane[1]; }
inline Pair add (Pair a, Pair b) noexcept { return { { a.lane[0] + b.lane[0], a.lane[1] + b.lane[1] } }; }
inline Pair sub (Pair a, Pair b) noexcept { return { { a.lane[0] - b.lane[0], a.lane[1] - b.lane[1] } }; }
inline Pair mul (Pair a, Pair b) noexcept { return { { a.lane[0] * b.lane[0], a.lane[1] * b.lane[1] } }; }
inline Pair div (Pair a, Pair b) noexcept { return { { a.lane[0] / b.lane[0], a.lane[1] / b.lane[1] } }; }
inline Pair max (Pair a, Pair b) noexcept
{
    return { { a.lane[0] > b.lane[0] ? a.lane[0] : b.lane[0], a.lane[1] > b.lane[1] ? a.lane[1] : b.lane[1] } };
}
inline Pair min (Pair a, Pair b) noexcept
{
    return { { a.lane[0] < b.lane[0] ? a.lane[0] : b.lane[0], a.lane[1] < b.lane[1] ? a.lane[1] : b.lane[1] } };
}
inline Pair abs (Pair a) noexcept { return { { std::fabs (a.lane[0]), std::fabs (a.lane[1]) } }; }
inline bool anyGreater (Pair a, Pair b) noexcept { return a.lane[0] > b.lane[0] || a.lane[1] > b.lane[1]; }
inline bool anyLess (Pair a, Pair b) noexcept { return a.lane[0] < b.lane[0] || a.lane[1] < b.lane[1]; }
inline Pair selectIfLessEqual (Pair a, Pair b, Pair ifTrue, Pair ifFalse) noexcept
{
    return { { a.lane[0] <= b.lane[0] ? ifTrue.lane[0] : ifFalse.lane[0],
               a.lane[1] <= b.lane[1] ? ifTrue.lane[1] : ifFalse.lane[1] } };
}
inline double larger (Pair v) noexcept { return std::max (v.lane[0], v.lane[1]); }
inline double peakWith (double peak, double x) noexcept
{
    const double magnitude = std::fabs (x);
    return peak > magnitude ? peak : magnitude;
}


// ln x for two positive normal doubles (callers floor levels at 1e-12).
inline Pair ln (Pair x) noexcept { return { { detail::ln (x.lane[0]), detail::ln (x.lane[1]) } }; }
// e^y for two doubles; y is clamped to +-700 so that the result stays a normal number.
inline Pair exp (Pair y) noexcept { return { { detail::exp (y.lane[0]), detail::exp (y.lane[1]) } }; }
#endif
} // namespace mavelo::pairmath
