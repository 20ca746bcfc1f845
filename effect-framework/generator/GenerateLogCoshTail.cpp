// Writes the polynomial cells of logCoshTail (effect-framework/dsp/DspBlocks.h) as C++:
//   mavelo_logcosh_tail_generator effect-framework/dsp/LogCoshTailCells.cpp
// Each cell interpolates ln (1 + e^(-2a)) at the Chebyshev points of its interval, in long double,
// and is rewritten as a polynomial in s = a - k / 16 rounded to double. Re-run it and commit the
// output whenever the cells' layout changes.
#include "dsp/DspBlocks.h"

#include <cmath>
#include <cstdio>

namespace
{
using Real = long double;
constexpr int terms = 8;
constexpr Real pi = 3.141592653589793238462643383279502884L;

Real tail (Real a) { return std::log1p (std::exp (-2.0L * a)); }

// Coefficients of s^0 .. s^7 for the cell centred on `centre`, half width `half`.
void fitCell (Real centre, Real half, Real (&out)[terms])
{
    Real values[terms], cheb[terms];
    for (int j = 0; j < terms; ++j)
        values[j] = tail (centre + half * std::cos (pi * (j + 0.5L) / terms));
    for (int k = 0; k < terms; ++k)
    {
        Real sum = 0;
        for (int j = 0; j < terms; ++j)
            sum += values[j] * std::cos (pi * k * (j + 0.5L) / terms);
        cheb[k] = sum * 2 / terms;
    }
    cheb[0] /= 2;

    // T_k as polynomials in w = s / half, by T_k = 2 w T_(k-1) - T_(k-2).
    Real T[terms][terms] = {};
    T[0][0] = 1;
    T[1][1] = 1;
    for (int k = 2; k < terms; ++k)
        for (int i = 0; i < terms; ++i)
            T[k][i] = (i > 0 ? 2 * T[k - 1][i - 1] : 0) - T[k - 2][i];
    Real scale = 1;
    for (int i = 0; i < terms; ++i)
    {
        Real sum = 0;
        for (int k = 0; k < terms; ++k)
            sum += cheb[k] * T[k][i];
        out[i] = sum / scale;
        scale *= half;
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen (argv[1], "w");
    if (f == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }
    using namespace mavelo::logcoshtail;
    std::fprintf (f, "// Made by mavelo_logcosh_tail_generator (effect-framework/generator): do not edit.\n"
                     "#include \"DspBlocks.h\"\n\nnamespace mavelo::logcoshtail\n{\n\n"
                     "const LogCoshTailCell cells[lastCell + 1] = {\n");
    for (int k = 0; k <= lastCell; ++k)
    {
        Real c[terms] = {};
        if (k < lastCell)
            fitCell ((Real) k / cellsPerUnit, 0.5L / cellsPerUnit, c);
        std::fprintf (f, "    { {");
        for (int i = 0; i < terms; ++i)
            std::fprintf (f, "%s%a", i == 0 ? " " : ", ", (double) c[i]);
        std::fprintf (f, " } },\n");
    }
    std::fprintf (f, "};\n\n} // namespace mavelo::logcoshtail\n");
    return std::fclose (f) == 0 ? 0 : 1;
}
