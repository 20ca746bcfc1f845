#include "ShaperBlock.h"
#include "HarmonicExciter.h"
#include "OptoCellStep.h"
#include "VectorPaths.h"

#include <cmath>
#include <cstdint>

#if MAVELO_X86_VECTORS
 #include <immintrin.h>
#endif

namespace mavelo
{

namespace
{
constexpr int chunkSize = 256;
constexpr double ln2 = 0.69314718055994530942; // the constant of AdaaShaper::logCosh

#define MAVELO_INLINE inline __attribute__ ((always_inline))

// Beyond |t| = 20, exp(-2|t|) < 4.3e-18 lies below half an ulp of 1, so tanh t rounds to +-1;
// the exponential is then evaluated at -40.
constexpr double logTermLimit = 20.0;

// 2^(j/32), j = 0..31, as a leading double and the rest.
struct ExpTable
{
    double hi[32], lo[32];
    ExpTable() noexcept
    {
        for (int j = 0; j < 32; ++j)
        {
            // The division by 32 is exact, so the rounding comes from exp2 alone. For j = 16, v is
            // the square root of 2, hi the double nearest to it and lo the small signed remainder
            // that hi could not hold.
            const long double v = std::exp2 ((long double) j / 32.0L);
            hi[j] = (double) v;
            lo[j] = (double) (v - (long double) hi[j]);
        }
    }
};
// Filled during static initialisation and read-only afterwards, so threads can share it without
// locking.
const ExpTable expTable;

} // namespace

namespace
{
namespace plain
{
#if MAVELO_X86_VECTORS
 // The .inc files read this macro for their register width. It is undefined again after them so
 // that the wide build can set another value without a redefinition.
 #define MAVELO_SHAPER_LANES 2
 #include "ShaperBlock.inc"
 #include "ExciterBlock.inc"
 #include "OptoCellStereo.inc"
 #undef MAVELO_SHAPER_LANES
#else
// The plain C++ twins: the shaper itself, sample by sample, and the exciter's per-sample path.
void shapeAll (AdaaShaper& shaper, double* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = shaper.process (data[i]);
}

// The gain acts before the nonlinearity and so changes the drive, while outputScale changes the
// level alone. With data 0.5, gain 2 and outputScale 0.5 the shaper sees 1.0 and its result is
// halved.
void shapeScaled (AdaaShaper& shaper, double* data, int numSamples, const double* gains, double outputScale) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = shaper.process (data[i] * gains[i]) * outputScale;
}

void exciteAll (HarmonicExciter& ex, const double* const band[2][4], double* const out[2], int numChannels,
                int numSamples, const HarmonicExciter::Settings& s, std::array<double, 4>& peaks) noexcept
{
    const int channels = numChannels >= 2 ? 2 : 1;
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
            out[c][i] = ex.processSample (c, { band[c][0][i], band[c][1][i], band[c][2][i], band[c][3][i] }, s, peaks);
}
#endif
} // namespace plain
} // namespace

#if MAVELO_X86_DISPATCH
// The same code for AVX2 processors, four doubles to a register. The compiler fuses no multiply
// and add, so every rounding of the shaper and the exciter is as in the plain build; the opto
// cell's chain alone fuses them, by hand, and its form is chosen only where the processor can.
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2,fma"))), apply_to = function)
  #pragma clang fp contract (off)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx2,fma")
  #pragma GCC optimize ("fp-contract=off")
 #endif
namespace
{
namespace wide
{
#define MAVELO_SHAPER_LANES 4
#include "ShaperBlock.inc"
#include "ExciterBlock.inc"
#include "OptoCellStereo.inc"
#undef MAVELO_SHAPER_LANES
} // namespace wide
} // namespace
 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif

namespace
{
using ShapeFunction = void (*) (AdaaShaper&, double*, int) noexcept;
// Chosen once, so that a block costs one indirect call and no processor test. Until this
// initialiser has run the pointer is null, so shapeBlock must not be called while globals of other
// source files are being constructed; the same holds for the pointers below.
const ShapeFunction shapeChosen = [] {
    return processorHasAvx2() ? ShapeFunction (wide::shapeAll) : ShapeFunction (plain::shapeAll);
}();

using StereoCellFunction = void (*) (const optocell::CellConstants&, const optocell::TubeConstants&,
                                        optocell::CellRegisters&, OptoCellState&, double*, double*, int) noexcept;
const StereoCellFunction stereoCellChosen = [] {
    return processorHasAvx2AndFma() ? StereoCellFunction (wide::runStereoCell) : StereoCellFunction (plain::runStereoCell);
}();
const StereoCellFunction monoCellChosen = [] {
    return processorHasAvx2AndFma() ? StereoCellFunction (wide::runMonoCell) : StereoCellFunction (plain::runMonoCell);
}();

using ScaledFunction = void (*) (AdaaShaper&, double*, int, const double*, double) noexcept;
const ScaledFunction scaledChosen = [] {
    return processorHasAvx2() ? ScaledFunction (wide::shapeScaled) : ScaledFunction (plain::shapeScaled);
}();

using ExciteFunction = void (*) (HarmonicExciter&, const double* const[2][4], double* const[2], int, int,
                                 const HarmonicExciter::Settings&, std::array<double, 4>&) noexcept;
const ExciteFunction exciteChosen = [] {
    __builtin_cpu_init();
    return processorHasAvx2() ? ExciteFunction (wide::exciteAll) : ExciteFunction (plain::exciteAll);
}();
} // namespace
#endif

// Bypasses the dispatch pointer, so the narrow path can be run on a processor that has AVX2 as
// well.
void shapeBlockTwoWide (AdaaShaper& shaper, double* data, int numSamples) noexcept
{
    if (numSamples > 0)
        plain::shapeAll (shaper, data, numSamples);
}

void shapeBlock (AdaaShaper& shaper, double* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
#if MAVELO_X86_DISPATCH
    shapeChosen (shaper, data, numSamples);
#else
    plain::shapeAll (shaper, data, numSamples);
#endif
}

#if MAVELO_X86_VECTORS
void optocell::runStereo (const CellConstants& k, const TubeConstants& t, CellRegisters& r, OptoCellState& state,
                          double* left, double* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
 #if MAVELO_X86_DISPATCH
    stereoCellChosen (k, t, r, state, left, right, numSamples);
 #else
    plain::runStereoCell (k, t, r, state, left, right, numSamples);
 #endif
}

void optocell::runMono (const CellConstants& k, const TubeConstants& t, CellRegisters& r, OptoCellState& state,
                        double* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
 #if MAVELO_X86_DISPATCH
    monoCellChosen (k, t, r, state, samples, samples, numSamples);
 #else
    plain::runMonoCell (k, t, r, state, samples, samples, numSamples);
 #endif
}
#endif

void shapeBlockScaled (AdaaShaper& shaper, double* data, int numSamples, const double* gains, double outputScale) noexcept
{
    if (numSamples <= 0)
        return;
#if MAVELO_X86_DISPATCH
    scaledChosen (shaper, data, numSamples, gains, outputScale);
#else
    plain::shapeScaled (shaper, data, numSamples, gains, outputScale);
#endif
}

// The exciter's kernel shares this file's vector exp and ln cosh, hence its home here.
void HarmonicExciter::process (const double* const band[maxChannels][numBands], double* const out[maxChannels],
                               int numChannels, int numSamples, const Settings& s,
                               std::array<double, numBands>& peaks) noexcept
{
    // With nothing to process, the outputs and the peaks keep their previous contents.
    if (numSamples <= 0 || numChannels <= 0)
        return;
#if MAVELO_X86_DISPATCH
    exciteChosen (*this, band, out, numChannels, numSamples, s, peaks);
#else
    plain::exciteAll (*this, band, out, numChannels, numSamples, s, peaks);
#endif
}

} // namespace mavelo
