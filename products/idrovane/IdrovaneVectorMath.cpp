// Built with -ffast-math (see CMakeLists.txt) so that these loops use the vector forms of log10
// and exp; nothing here tests for NaN or relies on strict IEEE ordering.
#include "IdrovaneVectorMath.h"

#include <cmath>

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
