// Signal path, response curve and markers of the four-band dynamics.
#include "Veltrin.h"
#include "dsp/PairMath.h"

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
    fusedMultiplyAdd = allowed && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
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

template <int NumChannels>
__attribute__ ((always_inline)) inline void Veltrin::processSamples (double** channels, int numSamples,
                                                                     std::array<double, 4>& largestAmount)
{
    using namespace pairmath;

    // Block-rate terms of the four gain computers. A band's change starts where its level
    // passes threshold - knee / 2; below that (and at a range of 0) it plays at its static gain.
    const double knee = kneeDb;
    const __m128d toDb = _mm_set1_pd (dbPerNeper), toNepers = _mm_set1_pd (ln10 / 20.0);
    const __m128d zero = _mm_setzero_pd(), floor = _mm_set1_pd (1.0e-12);
    const __m128d absMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7FFFFFFFFFFFFFFFLL));
    const __m128d perScale = _mm_set1_pd (-1.0 / (knee + 4.0)), one = _mm_set1_pd (1.0);
    __m128d start[4], range[4], staticDb[4], staticGain[4], startLevel[4], amountMax[4];
    for (size_t k = 0; k < 4; ++k)
    {
        start[k] = _mm_set1_pd (thresholdDb[k] - 0.5 * knee);
        range[k] = _mm_set1_pd (rangeDb[k]);
        staticDb[k] = _mm_set1_pd (gainDb[k]);
        // The same power as the working path at no change, so that how a block is cut into
        // pairs never changes a sample.
        staticGain[k] = exp (_mm_mul_pd (staticDb[k], toNepers));
        startLevel[k] = _mm_set1_pd (rangeDb[k] == 0.0 ? HUGE_VAL : std::pow (10.0, (thresholdDb[k] - 0.5 * knee) / 20.0));
        amountMax[k] = zero;
    }

    const double outGain = std::pow (10.0, outputDb / 20.0);
    Work w;

    // Stage by stage over short runs: the recursions (filters, detectors) stay sample by
    // sample, while the logarithms and powers between them run two samples at a time.
    for (int begin = 0; begin < numSamples; begin += workLength)
    {
        const int n = std::min (workLength, numSamples - begin);
        const int pairs = (n + 1) / 2;

        // 1. Band split, both channels of a pair side by side.
        if constexpr (NumChannels == 2)
        {
            std::copy (channels[0] + begin, channels[0] + begin + n, w.input[0]);
            std::copy (channels[1] + begin, channels[1] + begin + n, w.input[1]);
            double* const bands0[4] = { w.band[0][0], w.band[0][1], w.band[0][2], w.band[0][3] };
            double* const bands1[4] = { w.band[1][0], w.band[1][1], w.band[1][2], w.band[1][3] };
            crossover.processStereo (w.input[0], w.input[1], n, bands0, bands1);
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
        //    band get one gain. maxsd picks the louder channel without a branch.
        for (int i = 0; i < n; ++i)
            for (size_t k = 0; k < 4; ++k)
            {
                __m128d peak = zero;
                for (int c = 0; c < NumChannels; ++c)
                    peak = _mm_max_sd (peak, _mm_and_pd (_mm_set_sd (w.band[c][k][i]), absMask));
                w.level[k][i] = detectors[k].process (_mm_cvtsd_f64 (peak));
            }
        if (n % 2 != 0) // the spare lane of the last pair reads as silence
            for (auto& level : w.level)
                level[n] = 0.0;

        // 3. Gain computers, two samples per step: the change is 1 - exp(-d / (knee + 4)) of
        //    the range, d the level's distance above the start. Pairs wholly below the start
        //    need no logarithm.
        for (size_t k = 0; k < 4; ++k)
            for (int j = 0; j < pairs; ++j)
            {
                const __m128d level = _mm_load_pd (&w.level[k][2 * j]);
                if (_mm_movemask_pd (_mm_cmpgt_pd (level, startLevel[k])) == 0)
                {
                    _mm_store_pd (&w.gain[k][2 * j], staticGain[k]);
                    continue;
                }
                const __m128d levelDb = _mm_mul_pd (ln (_mm_max_pd (level, floor)), toDb);
                const __m128d above = _mm_max_pd (_mm_sub_pd (levelDb, start[k]), zero);
                const __m128d amount = _mm_sub_pd (one, exp (_mm_mul_pd (above, perScale)));
                const __m128d change = _mm_mul_pd (amount, range[k]);
                _mm_store_pd (&w.gain[k][2 * j], exp (_mm_mul_pd (_mm_add_pd (staticDb[k], change), toNepers)));
                amountMax[k] = _mm_max_pd (amountMax[k], amount);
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

    for (size_t k = 0; k < 4; ++k)
        largestAmount[k] = std::max (_mm_cvtsd_f64 (amountMax[k]), _mm_cvtsd_f64 (_mm_unpackhi_pd (amountMax[k], amountMax[k])));
}

template <int NumChannels>
void Veltrin::processSamplesPortable (double** channels, int numSamples, std::array<double, 4>& largestAmount)
{
    processSamples<NumChannels> (channels, numSamples, largestAmount);
}

template <int NumChannels>
__attribute__ ((target ("avx2,fma"))) void Veltrin::processSamplesFused (double** channels, int numSamples,
                                                                         std::array<double, 4>& largestAmount)
{
    processSamples<NumChannels> (channels, numSamples, largestAmount);
}

template <int NumChannels>
void Veltrin::dispatchSamples (double** channels, int numSamples, std::array<double, 4>& largestAmount)
{
    if (fusedMultiplyAdd)
        processSamplesFused<NumChannels> (channels, numSamples, largestAmount);
    else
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
