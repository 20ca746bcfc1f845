// Signal path, response curve and markers of the multiband compressor.
#include "Ozzamar.h"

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

Ozzamar::Ozzamar() : MaveloProcessor (makeSpec()) {}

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
void Ozzamar::processSamples (double** channels, int numSamples, std::array<double, 6>& meters)
{
    // Block-rate terms of the gain computers: below kneeStart (linear) a band is untouched,
    // so the logarithm and the power are only paid while a band is actually compressing.
    std::array<double, 4> makeup {}, slope {}, kneeStart {};
    const double knee = kneeDb;
    const double halfKnee = knee > 0.0 ? 0.5 * knee : 0.0;
    for (size_t k = 0; k < 4; ++k)
    {
        makeup[k] = dbToGain (gainDb[k]);
        slope[k] = -(1.0 - 1.0 / std::max (1.0, ratio[k]));
        kneeStart[k] = slope[k] == 0.0 ? HUGE_VAL : dbToGain (threshDb[k] - halfKnee);
    }

    std::array<double, 2> bellStart {}, bellFull {}, amount {};
    for (size_t b = 0; b < 2; ++b)
    {
        bellStart[b] = bellRangeDb[b] == 0.0 ? HUGE_VAL : dbToGain (bellThreshDb[b]);
        bellFull[b] = bellRangeDb[b] == 0.0 ? HUGE_VAL : dbToGain (bellThreshDb[b] + bellFullScaleDb);
        amount[b] = bellAmountDb[b].load (std::memory_order_relaxed);
    }

    const double outGain = dbToGain (outDb);
    const double mix = mixFraction;

    double* out[2] = { channels[0], NumChannels > 1 ? channels[1] : channels[0] };

    for (int i = 0; i < numSamples; ++i)
    {
        double input[2] = {};
        std::array<std::array<double, 4>, 2> bands {};
        for (int c = 0; c < NumChannels; ++c)
        {
            input[c] = out[c][i];
            const auto split = crossover.process (c, input[c]);
            for (size_t k = 0; k < 4; ++k)
                bands[(size_t) c][k] = split[k];
        }

        // Linked gain computers: one envelope, one logarithm and one power per band.
        std::array<double, 4> gain {};
        for (size_t k = 0; k < 4; ++k)
        {
            double peak = 0.0;
            for (int c = 0; c < NumChannels; ++c)
                peak = std::max (peak, std::abs (bands[(size_t) c][k]));
            const double level = bandEnv[k].process (peak);

            if (level <= kneeStart[k])
            {
                gain[k] = makeup[k];
                continue;
            }

            const double over = std::log (std::max (level, 1.0e-12)) * dbPerNeper - threshDb[k];
            double reduction = 0.0;
            if (knee > 0.0 && std::abs (over) <= halfKnee)
            {
                const double t = over + halfKnee;
                reduction = slope[k] * t * t / (2.0 * knee);
            }
            else if (over > 0.0)
            {
                reduction = slope[k] * over;
            }
            gain[k] = dbToGain (gainDb[k] + reduction);
            meters[k] = std::max (meters[k], -reduction);
        }

        // Floating bells: the detector hears the input, the amount follows its level.
        for (size_t b = 0; b < 2; ++b)
        {
            double peak = 0.0;
            for (int c = 0; c < NumChannels; ++c)
                peak = std::max (peak, std::abs (bellDetector[b][(size_t) c].process (input[c])));
            const double level = bellEnv[b].process (peak);

            if (level <= bellStart[b])
                amount[b] = 0.0;
            else if (level >= bellFull[b])
                amount[b] = bellRangeDb[b];
            else
            {
                const double above = std::log (std::max (level, 1.0e-12)) * dbPerNeper - bellThreshDb[b];
                amount[b] = std::min (1.0, std::max (0.0, above / bellFullScaleDb)) * bellRangeDb[b];
            }
            meters[4 + b] = std::max (meters[4 + b], std::abs (amount[b]));
        }

        if ((bellUpdateCounter & 15u) == 0)
            for (size_t b = 0; b < 2; ++b)
            {
                BiquadCoefficients bell;
                setPeaking (bell, bellCosW[b], bellAlpha[b], amount[b]);
                bellFilter[b][0].setCoefficients (bell);
                bellFilter[b][1].setCoefficients (bell);
            }

        for (int c = 0; c < NumChannels; ++c)
        {
            const auto& bc = bands[(size_t) c];
            double wet = bc[0] * gain[0] + bc[1] * gain[1] + bc[2] * gain[2] + bc[3] * gain[3];
            wet = bellFilter[1][(size_t) c].process (bellFilter[0][(size_t) c].process (wet));
            const double dry = bc[0] + bc[1] + bc[2] + bc[3];
            out[c][i] = ((wet - dry) * mix + dry) * outGain;
        }

        ++bellUpdateCounter;
    }

    bellAmountDb[0].store (amount[0], std::memory_order_relaxed);
    bellAmountDb[1].store (amount[1], std::memory_order_relaxed);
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
            processSamples<2> (channels, numSamples, meters);
        else if (numChannels == 1)
            processSamples<1> (channels, numSamples, meters);
        else
            processSamples<0> (channels, numSamples, meters);

        // A non-finite input sample would leave every recursive state NaN and the plug-in
        // silent for good; start afresh instead (the frame already zeroes this block's NaNs).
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
        displayValues[m].exchange ((float) meters[m], std::memory_order_relaxed);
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
    return { (double) rawValues[pX1]->load (std::memory_order_relaxed),
             (double) rawValues[pX2]->load (std::memory_order_relaxed),
             (double) rawValues[pX3]->load (std::memory_order_relaxed) };
}

} // namespace mavelo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new mavelo::Ozzamar();
}
