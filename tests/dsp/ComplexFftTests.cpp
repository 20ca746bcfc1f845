/*
 * Checks an in-place FFT against references computed independently: closed-form spectra of
 * impulses and of a single exponential, a forward and inverse round trip, and a directly summed
 * DFT. The flag passed to transform picks the sign of the exponent, and neither direction scales,
 * so the tests divide by n themselves after a round trip. Since transform overwrites its buffer,
 * the tests keep the input apart wherever they need it again. The last test covers changing the
 * size of one object and its empty state.
 */
#include "dsp/ComplexFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using mavelo::ComplexFft;
using Complex = std::complex<double>;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<Complex> randomData (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<Complex> v ((size_t) n);
    for (auto& c : v)
        c = { dist (rng), dist (rng) };
    return v;
}

std::vector<Complex> naiveDft (const std::vector<Complex>& x, bool inverse)
{
    const int n = (int) x.size();
    std::vector<Complex> out ((size_t) n);
    const double sign = inverse ? 1.0 : -1.0;
    for (int k = 0; k < n; ++k)
    {
        Complex sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // The exponential repeats every n steps, so reducing k * i modulo n first keeps the
            // angle within one turn, where cos and sin stay accurate. For n = 512 and k = i = 511
            // the product 261121 reduces to 1, a single step. The product is formed in long long
            // so that large sizes cannot overflow int.
            const double a = sign * 2.0 * pi * (double) ((long long) k * i % n) / n;
            sum += x[(size_t) i] * Complex (std::cos (a), std::sin (a));
        }
        out[(size_t) k] = sum;
    }
    return out;
}

// Only the length of a bounds the loop, so b must be at least as long.
double maxError (const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double e = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        e = std::max (e, std::abs (a[i] - b[i]));
    return e;
}
} // namespace

TEST (ComplexFft, ImpulsesGiveFlatAndRotatingSpectra)
{
    ComplexFft fft (12);
    const int n = fft.getSize();
    ASSERT_EQ (n, 4096);

    std::vector<Complex> at0 ((size_t) n), at1 ((size_t) n);
    at0[0] = 1.0;
    at1[1] = 1.0;
    fft.transform (at0.data(), false);
    fft.transform (at1.data(), false);

    for (int k = 0; k < n; ++k)
    {
        EXPECT_NEAR (at0[(size_t) k].real(), 1.0, 1e-12);
        EXPECT_NEAR (at0[(size_t) k].imag(), 0.0, 1e-12);
        // Delaying the impulse by one sample turns bin k by -2 pi k / n: bin 1024 of 4096 is a
        // quarter turn, which is 0 - 1i.
        const double a = -2.0 * pi * k / n;
        EXPECT_NEAR (at1[(size_t) k].real(), std::cos (a), 1e-12) << "bin " << k;
        EXPECT_NEAR (at1[(size_t) k].imag(), std::sin (a), 1e-12) << "bin " << k;
    }
}

TEST (ComplexFft, ComplexExponentialLandsInItsBin)
{
    ComplexFft fft (12);
    const int n = fft.getSize();
    std::vector<Complex> data ((size_t) n);
    for (int i = 0; i < n; ++i)
        data[(size_t) i] = std::polar (1.0, 2.0 * pi * 5.0 * i / n);

    fft.transform (data.data(), false);
    // In bin 5 the n unit terms line up and add to 4096, hence a looser tolerance than for the
    // impulses; in the other bins they cancel over whole turns.
    EXPECT_NEAR (data[5].real(), n, 1e-8);
    EXPECT_NEAR (data[5].imag(), 0.0, 1e-8);
    for (int k = 0; k < n; ++k)
    {
        if (k != 5)
        {
            EXPECT_LT (std::abs (data[(size_t) k]), 1e-8) << "bin " << k;
        }
    }
}

TEST (ComplexFft, ForwardThenInverseReturnsNTimesTheInput)
{
    for (int order : { 11, 12, 13 })
    {
        ComplexFft fft (order);
        const int n = fft.getSize();
        const auto input = randomData (n, (unsigned) order);
        auto data = input;
        fft.transform (data.data(), false);
        fft.transform (data.data(), true);
        for (auto& c : data)
            c /= (double) n;
        EXPECT_LT (maxError (data, input), 1e-12) << "order " << order;
    }
}

TEST (ComplexFft, AgreesWithANaiveDftBothWays)
{
    // The direct sum costs n * n terms, so the order stays small: 512 points take 262144 terms per
    // direction.
    ComplexFft fft (9);
    const auto input = randomData (fft.getSize(), 7);
    for (bool inverse : { false, true })
    {
        auto data = input;
        fft.transform (data.data(), inverse);
        EXPECT_LT (maxError (data, naiveDft (input, inverse)), 1e-10) << (inverse ? "inverse" : "forward");
    }

    // The interleaved spelling is the same transform.
    std::vector<double> interleaved;
    for (const auto& c : input)
    {
        interleaved.push_back (c.real());
        interleaved.push_back (c.imag());
    }
    fft.transform (interleaved.data(), false);
    const auto expected = naiveDft (input, false);
    for (size_t k = 0; k < expected.size(); ++k)
        ASSERT_NEAR (std::abs (Complex (interleaved[2 * k], interleaved[2 * k + 1]) - expected[k]), 0.0, 1e-10);
}

TEST (ComplexFft, SetupResizesTablesAndRejectsBadOrders)
{
    ComplexFft fft;
    EXPECT_EQ (fft.getSize(), 0);

    fft.setup (12);
    EXPECT_EQ (fft.getBitReverse().size(), 4096u);
    EXPECT_EQ (fft.getTwiddles().size(), 2048u);
    // Going down from order 12 shows that the tables shrink too. Index 1 reversed over 11 bits is
    // 1024; an entry left from 12 bits would read 2048.
    fft.setup (11);
    EXPECT_EQ (fft.getSize(), 2048);
    EXPECT_EQ (fft.getBitReverse().size(), 2048u);
    EXPECT_EQ (fft.getTwiddles().size(), 1024u);
    EXPECT_EQ (fft.getBitReverse()[1], 1024);
    EXPECT_EQ (fft.getBitReverse()[6], 768); // 0b110 reversed over 11 bits

    // The first bad order meets an object still set up for 2048 points, so a size of 0 shows that
    // a rejected order empties it instead of keeping the old setup.
    for (int bad : { -1, 31 })
    {
        fft.setup (bad);
        EXPECT_EQ (fft.getSize(), 0);
        std::vector<Complex> data (4, Complex (1.0, 2.0));
        fft.transform (data.data(), false); // empty object leaves the data alone
        EXPECT_EQ (data[3], Complex (1.0, 2.0));
    }
}
