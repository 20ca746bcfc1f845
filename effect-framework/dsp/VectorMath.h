#pragma once

// Element-wise levels and gains for the products' gain computers, in a translation unit of its own
// built for vectorised maths. Inputs must be finite, levels positive, and in and out must not
// overlap.

namespace mavelo::vectormath
{
// out[i] = 20 log10(in[i]).
void linearToDb (const double* in, double* out, int n) noexcept;

// out[i] = 10^(in[i] / 20) * scale.
void dbToLinear (const double* in, double* out, int n, double scale) noexcept;
} // namespace mavelo::vectormath
