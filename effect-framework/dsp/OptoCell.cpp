#include "OptoCell.h"
#include "ShaperBlock.h"

#include <algorithm>
#include <cmath>

namespace mavelo::optocell
{

namespace
{
constexpr int cellChunk = 256; // gains of one pass of the cell, kept on the stack

bool isFinite (double v) noexcept { return std::isfinite (v); }
} // namespace

void reset (OptoCellState& state, double sampleRate) noexcept
{
    state.dt = 1.0 / sampleRate;
    state.envelope = 0.0;
    state.memoryState = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        state.tube[c].reset();
        state.dcBlock[c].prepare (sampleRate);
        state.shelf[c].reset();
        state.feedback[c] = 0.0;
    }
}

double process (const OptoCellSettings& settings, OptoCellState& state, double sampleRate,
                double** channels, int numChannels, int numSamples) noexcept
{
    const double P = std::pow (10.0, 0.45 * settings.peakReduction / 20.0);

    const auto shelfCoefficients = highShelf (std::min (2500.0, 0.49 * sampleRate), 0.7, 0.12 * settings.emphasis, sampleRate);
    state.shelf[0].setCoefficients (shelfCoefficients);
    state.shelf[1].setCoefficients (shelfCoefficients);

    const bool hardKnee = settings.hardKnee; // exponent 9 instead of 2
    state.memoryFraction = settings.memoryPercent / 100.0;

    const double bias = 0.15 * settings.drivePercent / 100.0;
    state.tube[0].setBias (bias);
    state.tube[1].setBias (bias);

    const double D = std::pow (10.0, settings.drivePercent * 0.18 / 20.0);
    const double G = std::pow (10.0, settings.makeupDb / 20.0);
    const double Kd = 0.9 * P;
    const double m = settings.mixPercent / 100.0;
    const double dt = state.dt;
    const double releaseMinSeconds = state.releaseMinSeconds;
    const double releaseSpan = (state.releaseMaxSeconds - releaseMinSeconds) * state.memoryFraction;
    // Step sizes dt / (tau + dt) that stay fixed for the call.
    const double attackStep = dt / (state.attackSeconds + dt);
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
        double env = state.envelope, memory = state.memoryState;
        double fb[2] = { state.feedback[0], state.feedback[1] };
        Biquad side[2] = { state.shelf[0], state.shelf[1] };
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
        state.envelope = env;
        state.memoryState = memory;
        for (int c = 0; c < nc; ++c)
        {
            state.feedback[c] = fb[c];
            state.shelf[c] = side[c];
        }

        // Tube stage, DC blocker, mix and make-up: outside the feedback loop. The shaper runs over
        // the whole chunk at once, so its exponentials and logarithms are computed side by side.
        for (int c = 0; c < nc; ++c)
        {
            double* x = channels[c] + start;
            double shaped[cellChunk];
            for (int i = 0; i < len; ++i)
                shaped[i] = gains[i] * x[i] * D;
            shapeBlock (state.tube[c], shaped, len);
            DcBlocker blocker = state.dcBlock[c]; // a local, so that writing the samples cannot alias it
            if (settings.wetOnly)
                for (int i = 0; i < len; ++i)
                    x[i] = blocker.process (shaped[i] / D) * G;
            else
                for (int i = 0; i < len; ++i)
                {
                    const double w = blocker.process (shaped[i] / D);
                    x[i] = ((w - x[i]) * m + x[i]) * G;
                }
            state.dcBlock[c] = blocker;
        }
    }

    // Should the state still overflow (finite but enormous double input), the cell would stay
    // stuck on NaN for good; start over instead (the bias just set stays, so the shapers restart
    // on this call's curve).
    bool finite = isFinite (state.envelope) && isFinite (state.memoryState);
    for (int c = 0; c < 2; ++c)
        finite = finite && isFinite (state.feedback[c]) && isFinite (state.shelf[c].s1) && isFinite (state.shelf[c].s2)
                 && isFinite (state.tube[c].lastInput) && isFinite (state.tube[c].lastAntiderivative)
                 && isFinite (state.dcBlock[c].lastOutput) && isFinite (state.dcBlock[c].lastInput);
    if (! finite)
        reset (state, sampleRate);

    return std::max (0.0, -20.0 * std::log10 (std::max (1e-12, minGain)));
}

} // namespace mavelo::optocell
