// Jastrel's processing hooks: a feed-forward rider on the power of the channel mean.
#include "Jastrel.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

double Jastrel::rideTimeMs (double speedPercent) noexcept
{
    return 2000.0 * std::pow (0.03, speedPercent / 100.0);
}

void Jastrel::prepare (double newSampleRate, int)
{
    readParameters();
    sampleRate = newSampleRate;
    power = 0.0;
    ride = 0.0;
}

void Jastrel::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    powerCoeff = std::exp (-1.0 / (0.3 * sampleRate));
    const double rideCoeff = std::exp (-1.0 / (rideTimeMs (speed) * 0.001 * sampleRate));
    const double decayCoeff = std::exp (-1.0 / (4.0 * sampleRate));
    const double outputGain = std::pow (10.0, 0.05 * output);

    const int n = std::max (0, numChannels);
    const double share = n > 0 ? 1.0 / n : 0.0;
    double* const c0 = n > 0 ? channels[0] : nullptr;
    double* const c1 = n > 1 ? channels[1] : nullptr;

    // Short runs in passes: the two one-poles run sample by sample, the logarithms and the
    // exponentials a vector register of samples at a time between them. The vector passes
    // always see whole registers (the spare lanes padded), so no sample takes the library's
    // scalar tail, whose last bit can differ: the output does not depend on the block size.
    constexpr int runLength = 64;
    constexpr int lanes = 4;
    alignas (32) double powers[runLength], levels[runLength], rides[runLength], gains[runLength];
    double p = power, r = ride;
    const double k = powerCoeff, lo = -range, hi = range, floorDb = sensitivity, goal = target;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int len = std::min (runLength, numSamples - start);
        double* const x0 = c0 != nullptr ? c0 + start : nullptr;
        double* const x1 = c1 != nullptr ? c1 + start : nullptr;

        for (int i = 0; i < len; ++i)
        {
            double m = 0.0;
            if (x1 != nullptr)
                m = x0[i] * share + x1[i] * share;
            else if (x0 != nullptr)
                m = x0[i] * share;
            const double m2 = m * m;
            p = (p - m2) * k + m2;
            powers[i] = std::max (1.0e-24, p);
        }

        const int padded = (len + lanes - 1) / lanes * lanes;
        for (int i = len; i < padded; ++i)
            powers[i] = 1.0;
        vectormath::linearToDb (powers, levels, padded); // 20 log10 of a power: twice its level

        for (int i = 0; i < len; ++i)
        {
            const double level = 0.5 * levels[i];
            if (level > floorDb)
            {
                const double desired = std::min (hi, std::max (lo, goal - level));
                r = desired + (r - desired) * rideCoeff;
            }
            else
            {
                r *= decayCoeff;
            }
            rides[i] = r;
        }

        for (int i = len; i < padded; ++i)
            rides[i] = 0.0;
        vectormath::dbToLinear (rides, gains, padded, outputGain);

        if (x0 != nullptr)
            for (int i = 0; i < len; ++i)
                x0[i] *= gains[i];
        if (x1 != nullptr)
            for (int i = 0; i < len; ++i)
                x1[i] *= gains[i];
    }

    power = p;
    ride = r;

    // A sample whose square overflows leaves the power NaN for good: every later level would
    // read as silence and the rider would never ride again. Start afresh instead, as prepare does.
    if (! std::isfinite (power) || ! std::isfinite (ride))
    {
        power = 0.0;
        ride = 0.0;
    }

    const double level = 10.0 * std::log10 (std::max (1.0e-24, power));
    displayValues[0].exchange ((float) ride, std::memory_order_relaxed);
    displayValues[1].exchange ((float) level, std::memory_order_relaxed);
}

} // namespace mavelo
