/*
 * Turns down the upper band of one or two channels in place while a band-passed detector exceeds a
 * threshold. Each chunk passes through the detector and envelope, the gain computer and the split,
 * in that order, with one gain curve for both channels. Filters and envelope persist in
 * SplitDeEsserState, so blocks continue seamlessly; the return value is the largest reduction in
 * dB.
 */
#include "SplitDeEsser.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace mavelo::splitdeesser
{

namespace
{
constexpr int chunk = 256; // gains of one pass of the detector, kept on the stack
} // namespace

void reset (SplitDeEsserState& state) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        state.detector[c].reset();
        state.split[c].reset();
    }
    state.envelope.reset();
}

double process (const SplitDeEsserSettings& settings, SplitDeEsserState& state, double sampleRate,
                double** channels, int numChannels, int numSamples) noexcept
{
    const double fs = sampleRate;
    const auto bp = bandPass (settings.frequencyHz, detectorQ, fs);
    // A count below 1 is treated as mono, so channels[0] must be valid whenever numSamples is
    // positive.
    const int nc = std::clamp (numChannels, 1, 2);
    for (int c = 0; c < 2; ++c)
    {
        state.detector[c].setCoefficients (bp);
        state.split[c].setFrequency (settings.frequencyHz / splitRatio, fs);
    }
    state.envelope.setTimes (0.0003, 0.06, fs);

    const double threshold = settings.thresholdDb;
    const double range = settings.rangeDb;
    double maxReduction = 0.0;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int len = std::min (chunk, numSamples - start);

        // Detector and follower: a recurrence per sample, in locals.
        double level[chunk], gain[chunk];
        // Local copies let the compiler keep the recurrences in registers; they must be written
        // back below, or the next chunk would restart from old state.
        EnvelopeFollower env = state.envelope;
        Biquad d0 = state.detector[0], d1 = state.detector[1];
        const double* x0 = channels[0] + start;
        const double* x1 = channels[nc - 1] + start;
        // The louder channel drives the shared envelope, so both get equal gain and the stereo
        // image holds. The floor of 1e-12 keeps the logarithm finite.
        if (nc == 2)
            for (int i = 0; i < len; ++i)
                level[i] = std::max (env.process (std::max (std::abs (d0.process (x0[i])), std::abs (d1.process (x1[i])))), 1e-12);
        else
            for (int i = 0; i < len; ++i)
                level[i] = std::max (env.process (std::abs (d0.process (x0[i]))), 1e-12);
        state.envelope = env;
        state.detector[0] = d0;
        if (nc == 2)
            state.detector[1] = d1;

        // The gain computer, element-wise (its logarithms and powers vectorise).
        vectormath::linearToDb (level, gain, len);
        for (int i = 0; i < len; ++i)
        {
            const double over = gain[i] - threshold;
            // Grows in proportion to the excess and stops at range: with a range of 6 dB the gain
            // never falls below about 0.5.
            const double reduction = std::min (range, over > 0.0 ? reductionPerDb * over : 0.0);
            maxReduction = std::max (maxReduction, reduction);
            // Reuses level as the input of dbToLinear, its detector values being spent.
            level[i] = -reduction;
        }
        vectormath::dbToLinear (level, gain, len, 1.0);

        // Only the band above the split is turned down.
        for (int c = 0; c < nc; ++c)
        {
            LinkwitzRileySplit s = state.split[c];
            double* x = channels[c] + start;
            for (int i = 0; i < len; ++i)
            {
                const auto [low, high] = s.process (x[i]);
                x[i] = high * gain[i] + low;
            }
            state.split[c] = s;
        }
    }

    // An overflowed state (enormous finite input) would stay NaN for good; start over instead.
    if (! std::isfinite (state.envelope.env))
        reset (state);

    return maxReduction;
}

} // namespace mavelo::splitdeesser
