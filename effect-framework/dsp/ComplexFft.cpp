/*
 * Computes the transform by reordering the input into bit-reversed positions and then merging
 * blocks of 2, 4, 8 and so on up to the full size. The setup step builds the index and twiddle
 * tables that the transform relies on.
 */
#include "dsp/ComplexFft.h"

#include <cmath>
#include <utility>

namespace mavelo
{

void ComplexFft::setup (int order)
{
    if (order < 0 || order > 24)
    {
        size = 0;
        bitReverse.clear();
        twiddles.clear();
        return;
    }

    size = 1 << order;
    bitReverse.assign ((size_t) size, 0);
    for (int i = 0; i < size; ++i)
    {
        // Mirrors the lowest order bits of i: with order 3, 1 (001) becomes 4 (100) and 6 (110)
        // becomes 3 (011).
        int r = 0;
        for (int k = 0; k < order; ++k)
            if ((i >> k) & 1)
                r |= 1 << (order - 1 - k);
        bitReverse[(size_t) i] = r;
    }

    constexpr double pi = 3.141592653589793;
    twiddles.resize ((size_t) (size / 2));
    for (int j = 0; j < size / 2; ++j)
    {
        const double angle = -2.0 * pi * j / size;
        twiddles[(size_t) j] = { std::cos (angle), std::sin (angle) };
    }
}

void ComplexFft::transform (std::complex<double>* data, bool inverse) const noexcept
{
    if (data == nullptr || size == 0)
        return;

    // Swapping only when i is the smaller index exchanges a pair once; without the test the second
    // visit would undo it.
    for (int i = 0; i < size; ++i)
        if (i < bitReverse[(size_t) i])
            std::swap (data[i], data[bitReverse[(size_t) i]]);

    // The inverse uses the conjugate twiddles, so one table serves both directions.
    const double sign = inverse ? -1.0 : 1.0;
    for (int len = 2; len <= size; len <<= 1)
    {
        const int half = len / 2;
        // Strides through the full-size table: for size 8 and len 4 the step is 2, giving entries
        // 0 and 2.
        const int step = size / len;
        for (int s = 0; s < size; s += len)
        {
            for (int j = 0; j < half; ++j)
            {
                const auto& t = twiddles[(size_t) (j * step)];
                const double wr = t.real(), wi = sign * t.imag();
                auto& a = data[s + j];
                auto& b = data[s + j + half];
                // Written out: std::complex's operator* checks for NaN and is far slower.
                const double vr = b.real() * wr - b.imag() * wi;
                const double vi = b.real() * wi + b.imag() * wr;
                // Copied first, because a is overwritten before b is computed from it.
                const double ur = a.real(), ui = a.imag();
                a = { ur + vr, ui + vi };
                b = { ur - vr, ui - vi };
            }
        }
    }
}

} // namespace mavelo
