#pragma once

// The family's mid/side widening core: the side signal plus a complementary spread comb (the
// mid signal delayed by 12.5 ms and high-passed, added to the side), high-passed at the mono
// corner in fourth order and scaled by the width, and the smoothed left/right correlation of
// what the caller finally outputs. The comb enters the two channels with opposite signs, so
// the sum of the channels never depends on width or spread.
//
// The mid delay line is sized in prepare() only; before that process() does nothing. Indices
// wrap by comparison, never by modulo.

#include "DspBlocks.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace mavelo
{

struct MidSideWidener
{
    static constexpr double lineSeconds = 0.03;       // room of the mid delay line
    static constexpr double combDelaySeconds = 0.0125;
    static constexpr double combFloorHz = 300.0;      // the comb is never high-passed lower
    static constexpr double combScale = 0.7;          // comb level at spread 100 %

    // Length of a circular line holding `seconds` at the rate: trunc(x) + 1, at least 2.
    static int lineLength (double seconds, double sampleRate) noexcept
    {
        const double x = seconds * sampleRate;
        return x >= 2.0 ? (int) std::min (x, 1.0e9) + 1 : 2;
    }

    // A delay of trunc(seconds * rate) samples, 0 when below one, at most length - 1.
    static int delayFor (double seconds, double sampleRate, int length) noexcept
    {
        const double d = seconds * sampleRate;
        return d >= 1.0 ? (int) std::min (d, (double) (length - 1)) : 0;
    }

    Biquad sideHighPass1, sideHighPass2;  // fourth-order Linkwitz-Riley high half at the mono corner
    Biquad midHighPass;                   // on the delayed mid that feeds the comb
    std::vector<double> midDelay;
    int midDelayWrite = 0;
    int combDelay = 0;                    // samples
    double sampleRate = 48000.0;
    double widthGain = 1.0;
    double spreadGain = 0.0;
    double correlation = 1.0;             // smoothed; never reset by prepare

    bool isPrepared() const noexcept { return ! midDelay.empty(); }

    // Sizes and clears the delay line and clears the filter states (their coefficients stay).
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        sideHighPass1.reset();
        sideHighPass2.reset();
        midHighPass.reset();
        midDelay.assign ((size_t) lineLength (lineSeconds, sampleRate), 0.0);
        midDelayWrite = 0;
        combDelay = delayFor (combDelaySeconds, sampleRate, (int) midDelay.size());
    }

    // Once per block: width and spread in percent, the mono corner in Hz. Filter states run on.
    void setSettings (double widthPercent, double spreadPercent, double monoBelowHz) noexcept
    {
        sideHighPass2.design (Biquad::Kind::highPass, monoBelowHz, butterworthQ, 0.0, sampleRate);
        sideHighPass1.setCoefficients (sideHighPass2.coefficients());
        midHighPass.design (Biquad::Kind::highPass, std::max (combFloorHz, monoBelowHz), butterworthQ, 0.0, sampleRate);
        widthGain = widthPercent / 100.0;
        spreadGain = spreadPercent / 100.0 * combScale;
    }

    // One block. For each sample i, sink (i, mid, wideSide) writes the caller's outputs from the
    // mid signal and the widened side (left = mid + wideSide, right = mid - wideSide before any
    // gains of the caller) and returns the (left, right) pair the correlation meter hears.
    // Afterwards the meter takes one smoothing step, also for an empty block. Returns false,
    // touching nothing, before prepare().
    template <typename Sink>
    bool process (const double* left, const double* right, int numSamples, Sink&& sink) noexcept
    {
        if (! isPrepared())
            return false;

        // Locals, so that the states stay in registers across the block.
        Biquad hp1 = sideHighPass1, hp2 = sideHighPass2, comb = midHighPass;
        double* const line = midDelay.data();
        const int length = (int) midDelay.size();
        const int delay = combDelay;
        const double width = widthGain, spread = spreadGain;
        int write = midDelayWrite;
        double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const double l = left[i], r = right[i];
            const double mid = (l + r) * 0.5;
            line[write] = mid;
            int read = write - delay;
            if (read < 0)
                read += length;
            const double delayedMid = line[read];
            if (++write == length)
                write = 0;

            const double side = spread * comb.process (delayedMid) + (l - r) * 0.5;
            const double wideSide = width * hp2.process (hp1.process (side));

            const std::pair<double, double> heard = sink (i, mid, wideSide);
            sumLR += heard.first * heard.second;
            sumLL += heard.first * heard.first;
            sumRR += heard.second * heard.second;
        }

        sideHighPass1.s1 = hp1.s1; sideHighPass1.s2 = hp1.s2;
        sideHighPass2.s1 = hp2.s1; sideHighPass2.s2 = hp2.s2;
        midHighPass.s1 = comb.s1;  midHighPass.s2 = comb.s2;
        midDelayWrite = write;
        correlation = smoothCorrelation (correlation, sumLR, sumLL, sumRR);
        return true;
    }

    // A sample so large that the mid and side sums overflow leaves the filters and the line
    // non-finite for good: silence and a meter that reads no number. Called after a block:
    // clears them and puts the meter back to the value it had before the block. Returns
    // whether it had to.
    bool recoverIfNotFinite (double correlationBefore) noexcept
    {
        bool finite = std::isfinite (correlation);
        for (const Biquad* s : { &sideHighPass1, &sideHighPass2, &midHighPass })
            finite = finite && std::isfinite (s->s1) && std::isfinite (s->s2);
        if (finite)
            return false;
        sideHighPass1.reset();
        sideHighPass2.reset();
        midHighPass.reset();
        std::fill (midDelay.begin(), midDelay.end(), 0.0);
        midDelayWrite = 0;
        correlation = correlationBefore;
        return true;
    }

    // One step of the meter: the block's correlation (1 for silence) weighted 0.2.
    static double smoothCorrelation (double previous, double sumLR, double sumLL, double sumRR) noexcept
    {
        const double root = std::sqrt (sumLL * sumRR);
        const double block = root > 1.0e-12 ? sumLR / root : 1.0;
        return 0.8 * previous + 0.2 * block;
    }
};

} // namespace mavelo
