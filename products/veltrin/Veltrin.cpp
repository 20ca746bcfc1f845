// Signal path, response curve and markers of the four-band dynamics.
#include "Veltrin.h"
#include "dsp/PairMath.h"
#include "dsp/QuadMath.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
constexpr double ln10 = 2.302585092994045684017991454684;
constexpr double dbPerNeper = 20.0 / ln10; // 20 log10(x) = ln(x) * dbPerNeper
} // namespace

Veltrin::Veltrin() : MaveloProcessor (makeSpec())
{
    // Until the first prepare the crossover stands at the default frequencies, every section
    // still the identity.
    crossover.f1 = crossoverHz[0];
    crossover.f2 = crossoverHz[1];
    crossover.f3 = crossoverHz[2];
    allowFusedMultiplyAdd (true);
}

void Veltrin::allowFusedMultiplyAdd (bool allowed) noexcept
{
    fusedMultiplyAdd = allowed && processorHasAvx2AndFma();
}

double Veltrin::effectiveCrossover (int index) const noexcept
{
    return index == 0 ? crossover.f1 : index == 1 ? crossover.f2 : crossover.f3;
}

void Veltrin::readParameters()
{
    const auto raw = [this] (int index) { return (double) rawValues[(size_t) index]->load (std::memory_order_relaxed); };

    for (int i = 0; i < 3; ++i)
        crossoverHz[(size_t) i] = raw (pX1 + i);

    for (int band = 0; band < 4; ++band)
    {
        const int base = pT1 + paramsPerBand * band;
        thresholdDb[(size_t) band] = raw (base);
        rangeDb[(size_t) band] = raw (base + 1);
        attackMs[(size_t) band] = raw (base + 2);
        releaseMs[(size_t) band] = raw (base + 3);
        gainDb[(size_t) band] = raw (base + 4);
    }

    kneeDb = raw (pKnee);
    outputDb = raw (pOut);
}

void Veltrin::clearStates() noexcept
{
    crossover.reset();
    for (auto& detector : detectors)
        detector.reset();
}

void Veltrin::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that prepares without a rate would otherwise divide by zero in every design.
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    clearStates();
}

namespace
{
// One band's gain computer for a block: the change is range x (1 - exp(-d / (knee + 4))), d the
// level's distance in dB above start = threshold - knee / 2, and the gain 10^((static + change) / 20).
struct BandLaw
{
    double startDb;    // where the change begins
    double perScale;   // -1 / (knee + 4)
    double rangeDb;
    double staticDb;   // the band's gain
    double startLevel; // start as a linear level; infinite when the range is 0 (never changes)
};

BandLaw bandLaw (double thresholdDb, double rangeDb, double gainDb, double kneeDb) noexcept
{
    const double startDb = thresholdDb - 0.5 * kneeDb;
    return { startDb, -1.0 / (kneeDb + 4.0), rangeDb, gainDb, rangeDb == 0.0 ? HUGE_VAL : std::pow (10.0, startDb / 20.0) };
}

// Gains for levels[0 .. count) (count rounded up to the lane width, the spare lanes readable),
// two at a time (one SSE2 register on x86-64, its plain twin elsewhere). Returns the largest
// amount.
double bandGainsPortable (const double* levels, double* gains, int count, const BandLaw& law) noexcept
{
    using namespace pairmath;
    const Pair toDb = set1 (dbPerNeper), toNepers = set1 (ln10 / 20.0);
    const Pair zero = set1 (0.0), floor = set1 (1.0e-12), one = set1 (1.0);
    const Pair start = set1 (law.startDb), perScale = set1 (law.perScale);
    const Pair range = set1 (law.rangeDb), staticDb = set1 (law.staticDb);
    const Pair startLevel = set1 (law.startLevel);
    // The same power as the working path at no change, so that how a block falls into pairs
    // never changes a sample.
    const Pair staticGain = exp (mul (staticDb, toNepers));
    Pair largest = zero;
    for (int i = 0; i < count; i += 2)
    {
        const Pair level = load (levels + i);
        if (! anyGreater (level, startLevel))
        {
            store (gains + i, staticGain);
            continue;
        }
        const Pair above = max (sub (mul (ln (max (level, floor)), toDb), start), zero);
        const Pair amount = sub (one, exp (mul (above, perScale)));
        store (gains + i, exp (mul (add (staticDb, mul (amount, range)), toNepers)));
        largest = max (largest, amount);
    }
    return larger (largest);
}

#if MAVELO_X86_DISPATCH
// The same four at a time, for processors with AVX2 and FMA.
__attribute__ ((target ("avx2,fma"))) double bandGainsWide (const double* levels, double* gains, int count,
                                                             const BandLaw& law) noexcept
{
    using namespace quadmath;
    const __m256d toDb = _mm256_set1_pd (dbPerNeper), toNepers = _mm256_set1_pd (ln10 / 20.0);
    const __m256d zero = _mm256_setzero_pd(), floor = _mm256_set1_pd (1.0e-12), one = _mm256_set1_pd (1.0);
    const __m256d start = _mm256_set1_pd (law.startDb), perScale = _mm256_set1_pd (law.perScale);
    const __m256d range = _mm256_set1_pd (law.rangeDb), staticDb = _mm256_set1_pd (law.staticDb);
    const __m256d startLevel = _mm256_set1_pd (law.startLevel);
    const __m256d staticGain = exp (_mm256_mul_pd (staticDb, toNepers));
    __m256d largest = zero;
    for (int i = 0; i < count; i += 4)
    {
        const __m256d level = _mm256_load_pd (levels + i);
        if (_mm256_movemask_pd (_mm256_cmp_pd (level, startLevel, _CMP_GT_OQ)) == 0)
        {
            _mm256_store_pd (gains + i, staticGain);
            continue;
        }
        const __m256d above = _mm256_max_pd (_mm256_fmsub_pd (ln (_mm256_max_pd (level, floor)), toDb, start), zero);
        const __m256d amount = _mm256_sub_pd (one, exp (_mm256_mul_pd (above, perScale)));
        _mm256_store_pd (gains + i, exp (_mm256_mul_pd (_mm256_fmadd_pd (amount, range, staticDb), toNepers)));
        largest = _mm256_max_pd (largest, amount);
    }
    alignas (32) double lanes[4];
    _mm256_store_pd (lanes, largest);
    return std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
}
#endif
} // namespace

template <int NumChannels, bool Wide>
__attribute__ ((always_inline)) inline void Veltrin::processSamples (double** channels, int numSamples,
                                                                     std::array<double, 4>& largestAmount)
{
    std::array<BandLaw, 4> laws;
    for (size_t k = 0; k < 4; ++k)
        laws[k] = bandLaw (thresholdDb[k], rangeDb[k], gainDb[k], kneeDb);
    const double outGain = std::pow (10.0, outputDb / 20.0);
    Work w;

    // Stage by stage over short runs: the recursions (filters, detectors) stay sample by
    // sample, while the logarithms and powers between them run several samples at a time.
    for (int begin = 0; begin < numSamples; begin += workLength)
    {
        const int n = std::min (workLength, numSamples - begin);
        const int lanes = (n + 3) & ~3;

        // 1. Band split, both channels of a pair side by side.
        if constexpr (NumChannels == 2)
        {
            // The channels are read here and only written in step 4.
            double* const bands0[4] = { w.band[0][0], w.band[0][1], w.band[0][2], w.band[0][3] };
            double* const bands1[4] = { w.band[1][0], w.band[1][1], w.band[1][2], w.band[1][3] };
            crossover.processStereo (channels[0] + begin, channels[1] + begin, n, bands0, bands1);
        }
        else if constexpr (NumChannels == 1)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto split = crossover.process (0, channels[0][begin + i]);
                for (size_t k = 0; k < 4; ++k)
                    w.band[0][k][i] = split[k];
            }
        }

        // 2. One detector per band on the band's peak over the channels: both channels of a
        //    band get one gain.
        for (int i = 0; i < n; ++i)
            for (size_t k = 0; k < 4; ++k)
            {
                double peak = 0.0;
                for (int c = 0; c < NumChannels; ++c)
                    peak = pairmath::peakWith (peak, w.band[c][k][i]);
                w.level[k][i] = detectors[k].process (peak);
            }
        for (auto& level : w.level) // the spare lanes of the last step read as silence
            std::fill (level + n, level + lanes, 0.0);

        // 3. The four gain computers, once per sample for all channels.
        for (size_t k = 0; k < 4; ++k)
        {
#if MAVELO_X86_DISPATCH
            const double largest = Wide ? bandGainsWide (w.level[k], w.gain[k], lanes, laws[k])
                                        : bandGainsPortable (w.level[k], w.gain[k], lanes, laws[k]);
#else
            const double largest = bandGainsPortable (w.level[k], w.gain[k], lanes, laws[k]);
#endif
            largestAmount[k] = std::max (largestAmount[k], largest);
        }

        // 4. The gained bands summed in order, times the output gain.
        for (int c = 0; c < NumChannels; ++c)
        {
            double* out = channels[c] + begin;
            const auto& band = w.band[c];
            for (int i = 0; i < n; ++i)
                out[i] = (band[0][i] * w.gain[0][i] + band[1][i] * w.gain[1][i] + band[2][i] * w.gain[2][i]
                          + band[3][i] * w.gain[3][i])
                         * outGain;
        }
    }
}

template <int NumChannels>
void Veltrin::processSamplesPortable (double** channels, int numSamples, std::array<double, 4>& largestAmount)
{
    processSamples<NumChannels, false> (channels, numSamples, largestAmount);
}

#if MAVELO_X86_DISPATCH
template <int NumChannels>
__attribute__ ((target ("avx2,fma"))) void Veltrin::processSamplesFused (double** channels, int numSamples,
                                                                         std::array<double, 4>& largestAmount)
{
    processSamples<NumChannels, true> (channels, numSamples, largestAmount);
}
#endif

template <int NumChannels>
void Veltrin::dispatchSamples (double** channels, int numSamples, std::array<double, 4>& largestAmount)
{
#if MAVELO_X86_DISPATCH
    if (fusedMultiplyAdd)
        return processSamplesFused<NumChannels> (channels, numSamples, largestAmount);
#endif
    processSamplesPortable<NumChannels> (channels, numSamples, largestAmount);
}

void Veltrin::process (double** channels, int numChannels, int numSamples)
{
    readParameters();
    crossover.setFrequencies (crossoverHz[0], crossoverHz[1], crossoverHz[2], sampleRate);
    for (size_t k = 0; k < 4; ++k)
        detectors[k].setTimesMs (attackMs[k], releaseMs[k], sampleRate);

    // The largest change of a block has the sign of the band's range, so it is the largest
    // amount times the range.
    std::array<double, 4> largestAmount {};
    if (numSamples > 0)
    {
        if (numChannels >= 2)
            dispatchSamples<2> (channels, numSamples, largestAmount);
        else if (numChannels == 1)
            dispatchSamples<1> (channels, numSamples, largestAmount);
        else
            dispatchSamples<0> (channels, numSamples, largestAmount);

        // An overflowing filter would leave every recursive state NaN and the plug-in silent
        // for good; start afresh instead (the frame zeroes what this block let out).
        bool finite = true;
        for (const auto& detector : detectors)
            finite = finite && std::isfinite (detector.env);
        for (int c = 0; c < std::min (numChannels, 2); ++c)
            finite = finite && std::isfinite (channels[c][numSamples - 1]);
        if (! finite)
        {
            clearStates();
            largestAmount = {};
        }
    }

    for (size_t k = 0; k < 4; ++k)
    {
        // 0 - change rather than -change: no range shows as 0, never as -0.
        const double shown = 0.0 - largestAmount[k] * rangeDb[k];
        displayValues[k].exchange (std::isfinite (shown) ? (float) shown : 0.0f, std::memory_order_relaxed);
    }
}

double Veltrin::responseDb (double freqHz) const
{
    const auto raw = [this] (int index) { return rawValues[(size_t) index]->load (std::memory_order_relaxed); };

    // The parameters as set, not the spaced crossovers: a frequency on a crossover belongs to
    // the band above it.
    const int band = freqHz < raw (pX1) ? 0 : freqHz < raw (pX2) ? 1 : freqHz < raw (pX3) ? 2 : 3;
    const float db = raw (pG1 + paramsPerBand * band) - displayValues[(size_t) band].load (std::memory_order_relaxed);
    return (double) db;
}

std::vector<double> Veltrin::curveMarkers() const
{
    return crossoverMarkers();
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Veltrin();
}
