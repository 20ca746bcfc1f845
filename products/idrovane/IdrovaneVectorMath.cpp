// Built with -fno-math-errno only (see CMakeLists.txt): log10 and exp then have no side effect,
// and with the C library's vector forms declared below the loops call them two samples at a
// time. No finite-only or reassociating maths is allowed here, so every IEEE rule holds.
#include "IdrovaneVectorMath.h"

#include <cmath>

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__GLIBC__)
// The C library's own declarations of these vector forms appear only under -ffast-math.
extern "C" double log10 (double) noexcept __attribute__ ((__simd__ ("notinbranch")));
extern "C" double exp (double) noexcept __attribute__ ((__simd__ ("notinbranch")));
#endif

namespace mavelo::idrovanemath
{
void linearToDb (const double* __restrict in, double* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = 20.0 * std::log10 (in[i]);
}

void dbToLinear (const double* __restrict in, double* __restrict out, int n, double scale) noexcept
{
    constexpr double ln10Over20 = 0.11512925464970228420;
    for (int i = 0; i < n; ++i)
        out[i] = std::exp (in[i] * ln10Over20) * scale;
}
} // namespace mavelo::idrovanemath
