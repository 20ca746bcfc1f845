// Ulmenor's processing hooks: the widening core, then centre and output gain, the Haas delay
// on the right channel, and the correlation of the final outputs.
#include "Ulmenor.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

void Ulmenor::prepare (double newSampleRate, int)
{
    readParameters();
    sampleRate = newSampleRate;
    widener.prepare (sampleRate);
    rightDelay.assign ((size_t) MidSideWidener::lineLength (haasLineSeconds, sampleRate), 0.0);
    rightDelayWrite = 0;
}

void Ulmenor::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    const double centreGain = std::pow (10.0, center / 20.0);
    const double outputGain = std::pow (10.0, out / 20.0);

    // Before prepare the lines are empty: the audio passes untouched.
    if (! widener.isPrepared() || rightDelay.empty())
    {
        displayValues[0].exchange ((float) smoothedCorrelation(), std::memory_order_relaxed);
        return;
    }

    if (numChannels < 2)
    {
        // One channel gets what the stereo path gives its mono sum: the mid times the centre
        // and output gains. The meter repeats its last value.
        const double gain = centreGain * outputGain;
        if (numChannels == 1)
            for (int i = 0; i < numSamples; ++i)
                channels[0][i] *= gain;
        displayValues[0].exchange ((float) smoothedCorrelation(), std::memory_order_relaxed);
        return;
    }

    widener.setSettings (width, spread, mono);

    double* const left = channels[0];
    double* const right = channels[1];
    double* const line = rightDelay.data();
    const int length = (int) rightDelay.size();
    const int delay = MidSideWidener::delayFor (haas * 0.001, sampleRate, length);
    int write = rightDelayWrite;
    const double correlationBefore = widener.correlation;

    widener.process (left, right, numSamples, [&] (int i, double mid, double wideSide) {
        const double centre = mid * centreGain;
        line[write] = (centre - wideSide) * outputGain;
        int read = write - delay;
        if (read < 0)
            read += length;
        const double outR = line[read];
        if (++write == length)
            write = 0;
        const double outL = (centre + wideSide) * outputGain;
        left[i] = outL;
        right[i] = outR;
        return std::pair<double, double> (outL, outR);
    });

    rightDelayWrite = write;

    // After an overflowing sample, start afresh (the frame zeroes what this block let out).
    if (widener.recoverIfNotFinite (correlationBefore))
    {
        std::fill (rightDelay.begin(), rightDelay.end(), 0.0);
        rightDelayWrite = 0;
    }

    displayValues[0].exchange ((float) smoothedCorrelation(), std::memory_order_relaxed);
}

} // namespace mavelo
