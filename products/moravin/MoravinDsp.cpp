#include "Moravin.h"
#include "dsp/ShaperBlock.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
constexpr int cellChunk = 256; // gains of one pass of the cell, kept on the stack

bool isFinite (double v) noexcept { return std::isfinite (v); }
} // namespace

void Moravin::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that reports no usable rate still gets finite time constants.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    dt = 1.0 / sampleRate;
    envelope = 0.0;
    memoryState = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        tube[c].reset();
        dcBlock[c].prepare (sampleRate);
        shelf[c].reset();
        feedback[c] = 0.0;
    }
}

void Moravin::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    const double P = std::pow (10.0, 0.45 * peakReduction / 20.0);

    const auto shelfCoefficients = highShelf (std::min (2500.0, 0.49 * sampleRate), 0.7, 0.12 * emphasis, sampleRate);
    shelf[0].setCoefficients (shelfCoefficients);
    shelf[1].setCoefficients (shelfCoefficients);

    attackSeconds = limitMode ? 0.004 : 0.01;
    const bool hardKnee = limitMode; // exponent 9 instead of 2
    memoryAmount = memoryPercent / 100.0;

    const double bias = 0.15 * drivePercent / 100.0;
    tube[0].setBias (bias);
    tube[1].setBias (bias);

    const double D = std::pow (10.0, drivePercent * 0.18 / 20.0);
    const double G = std::pow (10.0, makeupDb / 20.0);
    const double Kd = 0.9 * P;
    const double m = mixPercent / 100.0;
    const double releaseSpan = (releaseMaxSeconds - releaseMinSeconds) * memoryAmount;
    // Step sizes dt / (tau + dt) that stay fixed for the call.
    const double attackStep = dt / (attackSeconds + dt);
    const double memoryRiseStep = dt / (1.2 + dt);
    const double memoryFallStep = dt / (6.0 + dt);
    const double longestReleaseStep = dt / (releaseMinSeconds + releaseSpan + dt);
    const int nc = std::clamp (numChannels, 1, 2);

    // The reduction is largest where the gain is smallest, so one logarithm per call suffices.
    double minGain = 1.0;
    double gains[cellChunk];

    for (int start = 0; start < numSamples; start += cellChunk)
    {
        const int len = std::min (cellChunk, numSamples - start);

        // The cell: one gain per sample for all channels, driven by the previous sample's output.
        // Its state is worked on in locals, which the compiler can keep in registers.
        double env = envelope, memory = memoryState;
        double fb[2] = { feedback[0], feedback[1] };
        Biquad side[2] = { shelf[0], shelf[1] };
        for (int i = 0; i < len; ++i)
        {
            double N = 0.0;
            for (int c = 0; c < nc; ++c)
                N = std::max (N, std::abs (side[c].process (fb[c])));
            N *= Kd;

            double step;
            if (N > env)
                step = attackStep;
            else if (memory >= 1.0)
                step = longestReleaseStep;
            else
                step = dt / (releaseMinSeconds + releaseSpan * std::max (memory, 0.0) + dt);
            env += step * (N - env);

            const double e2 = env * env;
            double ek = e2;
            if (hardKnee)
            {
                const double e4 = e2 * e2;
                ek = e4 * e4 * env;
            }
            const double g = 1.0 / (ek + 1.0);
            minGain = std::min (minGain, g);

            memory += (env > memory ? memoryRiseStep : memoryFallStep) * (env - memory);

            for (int c = 0; c < nc; ++c)
                fb[c] = g * channels[c][start + i];
            gains[i] = g;
        }
        envelope = env;
        memoryState = memory;
        for (int c = 0; c < nc; ++c)
        {
            feedback[c] = fb[c];
            shelf[c] = side[c];
        }

        // Tube stage, DC blocker, mix and make-up: outside the feedback loop. The shaper runs over
        // the whole chunk at once, so its exponentials and logarithms are computed side by side.
        for (int c = 0; c < nc; ++c)
        {
            double* x = channels[c] + start;
            double shaped[cellChunk];
            for (int i = 0; i < len; ++i)
                shaped[i] = gains[i] * x[i] * D;
            shapeBlock (tube[c], shaped, len);
            DcBlocker blocker = dcBlock[c]; // a local, so that writing the samples cannot alias it
            for (int i = 0; i < len; ++i)
            {
                const double w = blocker.process (shaped[i] / D);
                x[i] = ((w - x[i]) * m + x[i]) * G;
            }
            dcBlock[c] = blocker;
        }
    }

    // Should the state still overflow (finite but enormous double input), the cell would stay
    // stuck on NaN for good; start over instead.
    bool finite = isFinite (envelope) && isFinite (memoryState);
    for (int c = 0; c < 2; ++c)
        finite = finite && isFinite (feedback[c]) && isFinite (shelf[c].s1) && isFinite (shelf[c].s2)
                 && isFinite (tube[c].lastInput) && isFinite (tube[c].lastAntiderivative)
                 && isFinite (dcBlock[c].lastOutput) && isFinite (dcBlock[c].lastInput);
    if (! finite)
        prepare (sampleRate, 0); // keeps the bias just set, so the shapers restart on this block's curve

    const double R = std::max (0.0, -20.0 * std::log10 (std::max (1e-12, minGain)));
    displayValues[0].exchange ((float) R);
}

} // namespace mavelo
