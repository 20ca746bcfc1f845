/*
 * Turns each left/right pair into a mid and a side signal, mixes a delayed, filtered copy of the
 * mid into the side, and builds the outputs from the two. Filters and write positions are worked
 * on as local copies and stored back after the loop, so one call continues where the last ended.
 * When a right delay line is present, the finished right output passes through it before being
 * stored and measured.
 */
#include "StereoWidener.h"

#include <algorithm>
#include <cmath>

namespace mavelo::stereowidener
{

StereoWidenerSums process (const StereoWidenerSettings& settings, StereoWidenerState& state, double sampleRate,
                           double* left, double* right, int numSamples) noexcept
{
    StereoWidenerSums sums;
    if (state.midDelay == nullptr || state.midDelayLength < 1)
        return sums;

    const auto side = highPass (settings.monoBelowHz, butterworthQ, sampleRate);
    state.sideHighPass1.setCoefficients (side);
    state.sideHighPass2.setCoefficients (side);
    state.combHighPass.setCoefficients (highPass (std::max (300.0, settings.monoBelowHz), butterworthQ, sampleRate));

    const double widthGain = settings.widthPercent / 100.0;
    const double spreadGain = settings.spreadPercent / 100.0 * 0.7;
    const double centre = settings.centreGain, out = settings.outputGain;
    const int length = state.midDelayLength;
    int d = (int) std::floor (0.0125 * sampleRate);
    // At 44100 Hz 551.25 becomes 551 samples. The cap at length - 1 is the longest delay a
    // circular line holds, as one step more would land on the sample just written.
    d = std::min (d < 1 ? 0 : d, length - 1);

    const bool haas = state.rightDelay != nullptr && state.rightDelayLength > 0 && state.rightWrite != nullptr;
    const int rightLength = haas ? state.rightDelayLength : 0;
    const int h = haas ? std::min (std::max (0, settings.haasSamples), rightLength - 1) : 0;

    // Locals, so that the recursions stay in registers.
    Biquad s1 = state.sideHighPass1, s2 = state.sideHighPass2, comb = state.combHighPass;
    double* const line = state.midDelay;
    int write = state.midWrite;
    int rightWrite = haas ? *state.rightWrite : 0;
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double L = left[i], R = right[i];
        const double mid = (L + R) * 0.5;
        // Stored before the read, so a delay of 0 yields the current mid. With write 100, d 551
        // and length 1324, p goes from -451 to 873.
        line[write] = mid;
        int p = write - d;
        if (p < 0)
            p += length;
        const double delayed = line[p];
        if (++write == length)
            write = 0;

        const double highSide = s2.process (s1.process (spreadGain * comb.process (delayed) + (L - R) * 0.5));
        const double outL = (mid * centre + widthGain * highSide) * out;
        double outR = (mid * centre - widthGain * highSide) * out;
        if (haas)
        {
            // The line is fed even when h is 0, which reads this same sample back, so a later call
            // with a longer delay finds real history.
            state.rightDelay[rightWrite] = outR;
            int q = rightWrite - h;
            if (q < 0)
                q += rightLength;
            outR = state.rightDelay[q];
            if (++rightWrite == rightLength)
                rightWrite = 0;
        }
        left[i] = outL;
        right[i] = outR;
        lr += outL * outR;
        ll += outL * outL;
        rr += outR * outR;
    }
    state.sideHighPass1 = s1;
    state.sideHighPass2 = s2;
    state.combHighPass = comb;
    state.midWrite = write;
    if (haas)
        *state.rightWrite = rightWrite;

    // An overflowed state (enormous finite input) would stay NaN for good; start over instead.
    if (! (std::isfinite (s1.s1) && std::isfinite (s1.s2) && std::isfinite (s2.s1) && std::isfinite (s2.s2)
           && std::isfinite (comb.s1) && std::isfinite (comb.s2)))
    {
        state.sideHighPass1.reset();
        state.sideHighPass2.reset();
        state.combHighPass.reset();
        // Old samples left here would feed the freshly reset comb filter again.
        std::fill (line, line + length, 0.0);
    }

    sums.lr = lr;
    sums.ll = ll;
    sums.rr = rr;
    return sums;
}

} // namespace mavelo::stereowidener
