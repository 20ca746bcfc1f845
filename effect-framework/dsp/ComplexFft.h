#pragma once

#include <complex>
#include <vector>

namespace mavelo
{

// In-place radix-2 complex FFT on double precision. All trigonometry happens in setup();
// transform() only reads the tables, so it never allocates and one set-up object may serve
// several threads that transform different arrays.
// Neither direction scales: forward then inverse returns the input multiplied by getSize().
class ComplexFft
{
public:
    ComplexFft() = default;
    explicit ComplexFft (int order) { setup (order); }

    // Prepares for 2^order points (the family uses orders 11 to 13). May be called again with
    // another order. An order outside 0..24 leaves the object empty (size 0).
    void setup (int order);

    // Transforms getSize() complex values in place; forward when inverse is false.
    // Does nothing while the object is empty or data is null.
    void transform (std::complex<double>* data, bool inverse) const noexcept;

    // The same on interleaved doubles (real, imaginary, real, ...): 2 * getSize() values.
    void transform (double* interleaved, bool inverse) const noexcept
    {
        transform (reinterpret_cast<std::complex<double>*> (interleaved), inverse);
    }

    int getSize() const noexcept { return size; }
    const std::vector<int>& getBitReverse() const noexcept { return bitReverse; }
    const std::vector<std::complex<double>>& getTwiddles() const noexcept { return twiddles; }

private:
    int size = 0;
    std::vector<int> bitReverse;                    // size entries
    std::vector<std::complex<double>> twiddles;     // size / 2 entries: e^(-2 pi i j / size)
};

} // namespace mavelo
