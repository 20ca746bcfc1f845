// Signal path, response curve and markers of the multiband compressor.
#include "Ozzamar.h"
#include "dsp/PairMath.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double ln10 = 2.302585092994045684017991454684;
constexpr double dbPerNeper = 20.0 / ln10; // 20 log10(x) = ln(x) * dbPerNeper
constexpr double bellFullScaleDb = 12.0;   // a bell reaches its full range this far above its threshold

// 10^(dB / 20) through exp, which is cheaper than pow on the audio path.
inline double dbToGain (double db) noexcept { return std::exp (db * (ln10 / 20.0)); }

// The bells' peaking law with A = 10^(amount / 40), from a block's precomputed cos w and
// alpha: every 16 samples only the depth changes, so no sine or cosine is needed there.
inline void setPeaking (BiquadCoefficients& section, double cosW, double alpha, double amountDb) noexcept
{
    const double a = std::exp (amountDb * (ln10 / 40.0));
    const double a0 = 1.0 + alpha / a;
    section.b0 = (1.0 + alpha * a) / a0;
    section.b1 = -2.0 * cosW / a0;
    section.b2 = (1.0 - alpha * a) / a0;
    section.a1 = section.b1;
    section.a2 = (1.0 - alpha / a) / a0;
}
} // namespace

Ozzamar::Ozzamar() : MaveloProcessor (makeSpec())
{
    // Until the first prepare the crossover stands at the default crossover frequencies.
    crossover.f1 = crossoverHz[0];
    crossover.f2 = crossoverHz[1];
    crossover.f3 = crossoverHz[2];
    allowFusedMultiplyAdd (true);
}

void Ozzamar::allowFusedMultiplyAdd (bool allowed) noexcept
{
    fusedMultiplyAdd = allowed && processorHasAvx2AndFma();
}

void Ozzamar::readParameters()
{
    const auto raw = [this] (int index) { return (double) rawValues[(size_t) index]->load (std::memory_order_relaxed); };

    for (int i = 0; i < 3; ++i)
        crossoverHz[(size_t) i] = raw (pX1 + i);

    for (int band = 0; band < 4; ++band)
    {
        threshDb[(size_t) band] = raw (pT1 + 3 * band);
        ratio[(size_t) band] = raw (pR1 + 3 * band);
        gainDb[(size_t) band] = raw (pG1 + 3 * band);
    }

    for (int bell = 0; bell < 2; ++bell)
    {
        const int base = pFaF + 4 * bell;
        bellHz[(size_t) bell] = raw (base);
        bellQ[(size_t) bell] = raw (base + 1);
        bellThreshDb[(size_t) bell] = raw (base + 2);
        bellRangeDb[(size_t) bell] = raw (base + 3);
    }

    attackMs = raw (pAtt);
    releaseMs = raw (pRel);
    kneeDb = raw (pKnee);
    mixFraction = raw (pMix) / 100.0;
    outDb = raw (pOut);
}

void Ozzamar::updateCrossovers (double x1, double x2, double x3, double rate)
{
    crossover.setFrequencies (x1, x2, x3, rate);
}

double Ozzamar::effectiveCrossover (int index) const noexcept
{
    return index == 0 ? crossover.f1 : index == 1 ? crossover.f2 : crossover.f3;
}

void Ozzamar::clearStates()
{
    crossover.reset();
    for (auto& env : bandEnv)
        env.reset();
    for (auto& env : bellEnv)
        env.reset();
    for (int bell = 0; bell < 2; ++bell)
        for (int ch = 0; ch < 2; ++ch)
        {
            bellFilter[(size_t) bell][(size_t) ch].reset();
            bellDetector[(size_t) bell][(size_t) ch].reset();
        }
    // The bells are redesigned on the next sample, since the counter is then 0.
    bellUpdateCounter = 0;
}

void Ozzamar::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that prepares without a rate would otherwise divide by zero in every design.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    updateCrossovers (crossoverHz[0], crossoverHz[1], crossoverHz[2], sampleRate);
    clearStates();
}

template <int NumChannels>
__attribute__ ((always_inline)) inline void Ozzamar::processSamples (double** channels, int numSamples,
                                                                     std::array<double, 6>& meters)
{
    using namespace pairmath;

    // Block-rate terms of the gain computers. A knee of 0 must never take the knee branch
    // (its formula would divide by zero), hence the negative half-knee guard.
    const double knee = kneeDb;
    const double kneeHalfDb = knee > 0.0 ? 0.5 * knee : 0.0;
    const Pair halfKnee = set1 (knee > 0.0 ? kneeHalfDb : -1.0);
    const Pair kneeOffset = set1 (kneeHalfDb);
    const Pair inverseTwoKnee = set1 (knee > 0.0 ? 1.0 / (2.0 * knee) : 0.0);
    const Pair toDb = set1 (dbPerNeper), toNepers = set1 (ln10 / 20.0);
    const Pair zero = set1 (0.0), floor = set1 (1.0e-12);
    // Linear levels at which a band starts to reduce (never, at ratio 1) and between which a
    // bell's depth moves (a range of 0 keeps it at 0 dB).
    Pair thresh[4], slope[4], makeUp[4], makeUpGain[4], kneeStart[4], bandMeter[4];
    for (size_t k = 0; k < 4; ++k)
    {
        const double s = -(1.0 - 1.0 / std::max (1.0, ratio[k]));
        thresh[k] = set1 (threshDb[k]);
        slope[k] = set1 (s);
        makeUp[k] = set1 (gainDb[k]);
        // The same power as the working path at zero reduction, so that how a block is cut
        // into pairs never changes a sample.
        makeUpGain[k] = exp (mul (makeUp[k], toNepers));
        kneeStart[k] = set1 (s == 0.0 ? HUGE_VAL : dbToGain (threshDb[k] - kneeHalfDb));
        bandMeter[k] = zero;
    }
    Pair bellThresh[2], bellRange[2], bellStart[2], bellFull[2], bellMeter[2];
    for (size_t b = 0; b < 2; ++b)
    {
        const bool off = bellRangeDb[b] == 0.0;
        bellThresh[b] = set1 (bellThreshDb[b]);
        bellRange[b] = set1 (bellRangeDb[b]);
        bellStart[b] = set1 (off ? HUGE_VAL : dbToGain (bellThreshDb[b]));
        bellFull[b] = set1 (off ? HUGE_VAL : dbToGain (bellThreshDb[b] + bellFullScaleDb));
        bellMeter[b] = zero;
    }
    const Pair perFullScale = set1 (1.0 / bellFullScaleDb), one = set1 (1.0);

    const double outGain = dbToGain (outDb);
    const double mix = mixFraction;
    double* out[2] = { channels[0], NumChannels > 1 ? channels[1] : channels[0] };

    // Scratch on the stack: the compiler then knows that writing it touches no filter state,
    // and the host's buffers are only written once per run.
    Work w;

    // Stage by stage over short runs: the recursive parts (filters, followers) stay sample by
    // sample, while the logarithms and powers between them run two samples at a time.
    for (int start = 0; start < numSamples; start += workLength)
    {
        const int n = std::min (workLength, numSamples - start);
        const int pairs = (n + 1) / 2;

        // 1. Band split; a stereo pair in one pass, both channels side by side.
        for (int c = 0; c < NumChannels; ++c)
            std::copy (out[c] + start, out[c] + start + n, w.input[c]);
        if constexpr (NumChannels == 2)
        {
            double* const bands0[4] = { w.band[0][0], w.band[0][1], w.band[0][2], w.band[0][3] };
            double* const bands1[4] = { w.band[1][0], w.band[1][1], w.band[1][2], w.band[1][3] };
            crossover.processStereo (w.input[0], w.input[1], n, bands0, bands1);
        }
        else
            for (int c = 0; c < NumChannels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const auto split = crossover.process (c, w.input[c][i]);
                    for (size_t k = 0; k < 4; ++k)
                        w.band[c][k][i] = split[k];
                }

        // 2. Linked band envelopes and the bells' detector envelopes on the input.
        for (int i = 0; i < n; ++i)
        {
            for (size_t k = 0; k < 4; ++k)
            {
                double peak = 0.0;
                for (int c = 0; c < NumChannels; ++c)
                    peak = peakWith (peak, w.band[c][k][i]);
                w.level[k][i] = bandEnv[k].process (peak);
            }
            for (size_t b = 0; b < 2; ++b)
            {
                double peak = 0.0;
                for (int c = 0; c < NumChannels; ++c)
                    peak = peakWith (peak, bellDetector[b][(size_t) c].process (w.input[c][i]));
                w.level[4 + b][i] = bellEnv[b].process (peak);
            }
        }
        if (n % 2 != 0) // the unused lane of the last pair reads as silence
            for (auto& level : w.level)
                level[n] = 0.0;

        // 3. Soft-knee gain computers and bell amounts, two samples per step. Pairs below a
        //    band's knee or outside a bell's working range need no logarithm.
        for (size_t k = 0; k < 4; ++k)
            for (int j = 0; j < pairs; ++j)
            {
                const Pair level = load (&w.level[k][2 * j]);
                if (! anyGreater (level, kneeStart[k]))
                {
                    store (&w.gain[k][2 * j], makeUpGain[k]);
                    continue;
                }
                const Pair over = sub (mul (ln (max (level, floor)), toDb), thresh[k]);
                const Pair t = add (over, kneeOffset);
                const Pair curved = mul (mul (slope[k], mul (t, t)), inverseTwoKnee);
                const Pair straight = mul (slope[k], max (over, zero));
                const Pair reduction = selectIfLessEqual (abs (over), halfKnee, curved, straight);
                store (&w.gain[k][2 * j], exp (mul (add (makeUp[k], reduction), toNepers)));
                bandMeter[k] = max (bandMeter[k], sub (zero, reduction));
            }

        for (size_t b = 0; b < 2; ++b)
            for (int j = 0; j < pairs; ++j)
            {
                const Pair level = load (&w.level[4 + b][2 * j]);
                Pair amount;
                if (! anyGreater (level, bellStart[b]))
                    amount = zero;
                else if (! anyLess (level, bellFull[b]))
                    amount = bellRange[b];
                else
                {
                    const Pair above = sub (mul (ln (max (level, floor)), toDb), bellThresh[b]);
                    const Pair depth = min (one, max (zero, mul (above, perFullScale)));
                    amount = mul (depth, bellRange[b]);
                }
                store (&w.amount[b][2 * j], amount);
                bellMeter[b] = max (bellMeter[b], abs (amount));
            }

        // 4. Gained band sum through the bells (redesigned every 16 samples), mixed with the
        //    plain band sum.
        for (int i = 0; i < n; ++i)
        {
            if ((bellUpdateCounter & 15u) == 0)
                for (size_t b = 0; b < 2; ++b)
                {
                    BiquadCoefficients bell;
                    setPeaking (bell, bellCosW[b], bellAlpha[b], w.amount[b][i]);
                    bellFilter[b][0].setCoefficients (bell);
                    bellFilter[b][1].setCoefficients (bell);
                }

            for (int c = 0; c < NumChannels; ++c)
            {
                const auto& band = w.band[c];
                double wet = band[0][i] * w.gain[0][i] + band[1][i] * w.gain[1][i] + band[2][i] * w.gain[2][i]
                             + band[3][i] * w.gain[3][i];
                wet = bellFilter[1][(size_t) c].process (bellFilter[0][(size_t) c].process (wet));
                const double dry = band[0][i] + band[1][i] + band[2][i] + band[3][i];
                w.output[c][i] = ((wet - dry) * mix + dry) * outGain;
            }
            ++bellUpdateCounter;
        }
        for (int c = 0; c < NumChannels; ++c)
            std::copy (w.output[c], w.output[c] + n, out[c] + start);

        if (start + n >= numSamples)
            for (size_t b = 0; b < 2; ++b)
                bellAmountDb[b].store (w.amount[b][n - 1], std::memory_order_relaxed);
    }

    for (size_t k = 0; k < 4; ++k)
        meters[k] = larger (bandMeter[k]);
    meters[4] = larger (bellMeter[0]);
    meters[5] = larger (bellMeter[1]);
}

template <int NumChannels>
void Ozzamar::processSamplesPortable (double** channels, int numSamples, std::array<double, 6>& meters)
{
    processSamples<NumChannels> (channels, numSamples, meters);
}

#if MAVELO_X86_DISPATCH
template <int NumChannels>
__attribute__ ((target ("avx2,fma"))) void Ozzamar::processSamplesFused (double** channels, int numSamples,
                                                                         std::array<double, 6>& meters)
{
    processSamples<NumChannels> (channels, numSamples, meters);
}
#endif

template <int NumChannels>
void Ozzamar::dispatchSamples (double** channels, int numSamples, std::array<double, 6>& meters)
{
#if MAVELO_X86_DISPATCH
    if (fusedMultiplyAdd)
        return processSamplesFused<NumChannels> (channels, numSamples, meters);
#endif
    processSamplesPortable<NumChannels> (channels, numSamples, meters);
}

void Ozzamar::process (double** channels, int numChannels, int numSamples)
{
    readParameters();
    updateCrossovers (crossoverHz[0], crossoverHz[1], crossoverHz[2], sampleRate);

    for (auto* env : { &bandEnv[0], &bandEnv[1], &bandEnv[2], &bandEnv[3], &bellEnv[0], &bellEnv[1] })
        env->setTimesMs (attackMs, releaseMs, sampleRate);

    for (size_t b = 0; b < 2; ++b)
    {
        const double w = twoPi * designFrequency (bellHz[b], sampleRate) / sampleRate;
        const double cosW = std::cos (w);
        const double alpha = std::sin (w) / (2.0 * bellQ[b]);
        const auto detector = bandPass (bellHz[b], bellQ[b], sampleRate);
        for (auto& section : bellDetector[b])
            section.setCoefficients (detector);
        bellCosW[b] = cosW;
        bellAlpha[b] = alpha;
    }

    std::array<double, 6> meters {};
    if (numSamples > 0)
    {
        if (numChannels >= 2)
            dispatchSamples<2> (channels, numSamples, meters);
        else if (numChannels == 1)
            dispatchSamples<1> (channels, numSamples, meters);
        else
            dispatchSamples<0> (channels, numSamples, meters);

        // An overflowing filter would leave every recursive state NaN and the plug-in silent
        // for good; start afresh instead (the frame zeroes what this block let out).
        bool finite = std::isfinite (bellEnv[0].env) && std::isfinite (bellEnv[1].env);
        for (const auto& env : bandEnv)
            finite = finite && std::isfinite (env.env);
        for (int c = 0; c < std::min (numChannels, 2); ++c)
            finite = finite && std::isfinite (channels[c][numSamples - 1]);
        if (! finite)
        {
            clearStates();
            bellAmountDb[0].store (0.0, std::memory_order_relaxed);
            bellAmountDb[1].store (0.0, std::memory_order_relaxed);
        }
    }

    for (size_t m = 0; m < meters.size(); ++m)
        displayValues[m].exchange (std::isfinite (meters[m]) ? (float) meters[m] : 0.0f, std::memory_order_relaxed);
}

double Ozzamar::responseDb (double freqHz) const
{
    double fs = getSampleRate();
    if (! (fs > 0.0))
        fs = 48000.0;

    const auto raw = [this] (int index) { return (double) rawValues[(size_t) index]->load (std::memory_order_relaxed); };

    // The live parameter values as set: a frequency on a crossover belongs to the band above.
    const int band = freqHz < raw (pX1) ? 0 : freqHz < raw (pX2) ? 1 : freqHz < raw (pX3) ? 2 : 3;
    double db = raw (pG1 + 3 * band) - (double) displayValues[(size_t) band].load (std::memory_order_relaxed);

    for (int bell = 0; bell < 2; ++bell)
    {
        const int base = pFaF + 4 * bell;
        const auto section = peaking (raw (base), raw (base + 1),
                                      bellAmountDb[(size_t) bell].load (std::memory_order_relaxed), fs);
        db += biquadMagnitudeDb (section, freqHz, fs);
    }
    return db;
}

std::vector<double> Ozzamar::curveMarkers() const
{
    return crossoverMarkers();
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Ozzamar();
}
