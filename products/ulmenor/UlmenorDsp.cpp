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

    // A sample so large that the sums overflow leaves the filters and lines non-finite for good:
    // silence and a meter that reads no number. Start afresh instead (the frame zeroes what this
    // block let out); the meter keeps the value it had before the block.
    bool finite = std::isfinite (widener.correlation);
    for (const Biquad* s : { &widener.sideHighPass1, &widener.sideHighPass2, &widener.midHighPass })
        finite = finite && std::isfinite (s->s1) && std::isfinite (s->s2);
    if (! finite)
    {
        widener.sideHighPass1.reset();
        widener.sideHighPass2.reset();
        widener.midHighPass.reset();
        std::fill (widener.midDelay.begin(), widener.midDelay.end(), 0.0);
        widener.midDelayWrite = 0;
        std::fill (rightDelay.begin(), rightDelay.end(), 0.0);
        rightDelayWrite = 0;
        widener.correlation = correlationBefore;
    }

    displayValues[0].exchange ((float) smoothedCorrelation(), std::memory_order_relaxed);
}

} // namespace mavelo
