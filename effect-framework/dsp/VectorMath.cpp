// Built with -fno-math-errno only (see CMakeLists.txt): log10 and exp then have no side effect,
// and with the C library's vector forms declared below the loops call them a register of
// samples at a time (four on processors with AVX2, else two). No finite-only or reassociating
// maths is allowed here, so every IEEE rule holds.
#include "VectorMath.h"

#include "VectorPaths.h"

#include <cmath>

#if MAVELO_X86_DISPATCH && ! defined(__clang__) && defined(__x86_64__) && defined(__GLIBC__)
 #define MAVELO_VECTOR_LIBM 1
// The C library's own declarations of these vector forms appear only under -ffast-math.
extern "C" double log10 (double) noexcept __attribute__ ((__simd__ ("notinbranch")));
extern "C" double exp (double) noexcept __attribute__ ((__simd__ ("notinbranch")));
#else
 #define MAVELO_VECTOR_LIBM 0
#endif

namespace mavelo::vectormath
{
namespace
{
constexpr double ln10Over20 = 0.11512925464970228420;

// The loops, inlined into each build below so that each vectorises for its own processor.
inline __attribute__ ((always_inline)) void linearToDbLoop (const double* __restrict in, double* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = 20.0 * std::log10 (in[i]);
}

inline __attribute__ ((always_inline)) void dbToLinearLoop (const double* __restrict in, double* __restrict out, int n, double scale) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::exp (in[i] * ln10Over20) * scale;
}

void linearToDbPlain (const double* in, double* out, int n) noexcept { linearToDbLoop (in, out, n); }
void dbToLinearPlain (const double* in, double* out, int n, double scale) noexcept { dbToLinearLoop (in, out, n, scale); }

#if MAVELO_VECTOR_LIBM
// Four doubles to a register. The C library's four-wide log10 gives the two-wide one's results
// to the bit; its four-wide exp differs from the two-wide one by an ulp or two in rare cases.
__attribute__ ((target ("avx2"))) void linearToDbWide (const double* in, double* out, int n) noexcept
{
    linearToDbLoop (in, out, n);
}

__attribute__ ((target ("avx2"))) void dbToLinearWide (const double* in, double* out, int n, double scale) noexcept
{
    dbToLinearLoop (in, out, n, scale);
}

const bool wide = processorHasAvx2();
#endif
} // namespace

void linearToDb (const double* in, double* out, int n) noexcept
{
#if MAVELO_VECTOR_LIBM
    if (wide)
        return linearToDbWide (in, out, n);
#endif
    linearToDbPlain (in, out, n);
}

void dbToLinear (const double* in, double* out, int n, double scale) noexcept
{
#if MAVELO_VECTOR_LIBM
    if (wide)
        return dbToLinearWide (in, out, n, scale);
#endif
    dbToLinearPlain (in, out, n, scale);
}
} // namespace mavelo::vectormath
