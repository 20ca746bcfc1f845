#include "OptoCell.h"
#include "ShaperBlock.h"

#include <algorithm>
#include <cmath>

namespace mavelo::optocell
{

namespace
{
constexpr int cellChunk = 64; // gains of one pass of the cell, kept on the stack

bool isFinite (double v) noexcept { return std::isfinite (v); }

// The DC blocker, mix and make-up after the shaper, u = shaped / D (as shaped times 1 / D).
inline double finishSample (DcBlocker& blocker, double shaped, double x, double invD, double m, double G, bool wetOnly) noexcept
{
    const double w = blocker.process (shaped * invD);
    return wetOnly ? w * G : ((w - x) * m + x) * G;
}

void finishMono (DcBlocker& dcBlock, const double* shaped, double* x, int len, double invD, double m, double G,
                 bool wetOnly) noexcept
{
    DcBlocker blocker = dcBlock; // a local, so that writing the samples cannot alias it
    for (int i = 0; i < len; ++i)
        x[i] = finishSample (blocker, shaped[i], x[i], invD, m, G, wetOnly);
    dcBlock = blocker;
}

// Both channels in one loop: the two blockers' recurrences then run side by side.
void finishStereo (DcBlocker (&dcBlock)[2], const double (&shaped)[2][cellChunk], double* const (&x)[2], int len,
                   double invD, double m, double G, bool wetOnly) noexcept
{
    DcBlocker left = dcBlock[0], right = dcBlock[1];
    double* l = x[0];
    double* r = x[1];
    for (int i = 0; i < len; ++i)
    {
        l[i] = finishSample (left, shaped[0][i], l[i], invD, m, G, wetOnly);
        r[i] = finishSample (right, shaped[1][i], r[i], invD, m, G, wetOnly);
    }
    dcBlock[0] = left;
    dcBlock[1] = right;
}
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
    const double invD = 1.0 / D;
    const double G = std::pow (10.0, settings.makeupDb / 20.0);
    const double Kd = 0.9 * P;
    const double m = settings.mixPercent / 100.0;
    const double dt = state.dt;
    const double releaseMinSeconds = state.releaseMinSeconds;
    const double releaseSpan = (state.releaseMaxSeconds - releaseMinSeconds) * state.memoryFraction;
    // Step sizes dt / (tau + dt) that stay fixed for the call, and 1 - step for the attack.
    const double attackStep = dt / (state.attackSeconds + dt);
    const double attackKeep = 1.0 - attackStep;
    const double memoryRiseStep = dt / (1.2 + dt);
    const double memoryFallStep = dt / (6.0 + dt);
    const double memoryRiseKeep = 1.0 - memoryRiseStep, memoryFallKeep = 1.0 - memoryFallStep;
    const double releaseBase = releaseMinSeconds + dt;
    const int nc = std::clamp (numChannels, 1, 2);

    // The side chain with the detector gain in its numerator: the filter is linear, so its output
    // is Kd times the shelf's and |y| is the detector value N itself.
    BiquadCoefficients sideChain = shelfCoefficients;
    sideChain.b0 *= Kd;
    sideChain.b1 *= Kd;
    sideChain.b2 *= Kd;

    // The reduction is largest where the gain is smallest, so one logarithm per call suffices.
    double minGain = 1.0;
    // The cell of one chunk and the tube stage of the chunk before it are independent: run in
    // that order over short chunks, the tube stage's throughput-bound work fills the time the
    // cell's long chain of latencies leaves idle.
    const auto runCell = [&] (int start, int len, double* gains) noexcept {
        // The cell: one gain per sample for all channels, driven by the previous sample's output.
        // Everything a sample waits for is one long chain (filter, envelope, gain, the filter
        // again), so it is kept short: the input's share of the filter, b0 x, is formed ahead,
        // both envelope steps are taken and the comparison only picks one, and the release step,
        // which depends on the slower memory, is formed beside the chain.
        double env = state.envelope, memory = state.memoryState, lowest = minGain;
        const double* in0 = channels[0] + start;
        const double* in1 = channels[nc - 1] + start;
        const double c0 = sideChain.b0, c1 = sideChain.b1, c2 = sideChain.b2, d1 = sideChain.a1, d2 = sideChain.a2;
        const double kd = Kd;
        // The shelf states in Kd units, so that they carry on from the unscaled filter.
        double p1 = state.shelf[0].s1 * kd, p2 = state.shelf[0].s2 * kd;
        double q1 = state.shelf[1].s1 * kd, q2 = state.shelf[1].s2 * kd;
        double fb0 = state.feedback[0], fb1 = state.feedback[1];
        double head0 = c0 * fb0, head1 = c0 * fb1; // b0 times this sample's side-chain input
        for (int i = 0; i < len; ++i)
        {
            const double y0 = head0 + p1;
            const double y1 = head1 + q1;
            p1 = c1 * fb0 - d1 * y0 + p2;
            p2 = c2 * fb0 - d2 * y0;
            q1 = c1 * fb1 - d1 * y1 + q2;
            q2 = c2 * fb1 - d2 * y1;
            const double N = nc > 1 ? std::max (std::max (0.0, std::abs (y0)), std::abs (y1)) : std::max (0.0, std::abs (y0));

            const double releaseStep = dt / (releaseBase + releaseSpan * clampBetween (memory, 0.0, 1.0));
            const double attacked = attackKeep * env + attackStep * N;
            const double released = env + releaseStep * (N - env);
            env = N > env ? attacked : released;

            const double e2 = env * env;
            double ek = e2;
            if (hardKnee)
            {
                const double e4 = e2 * e2;
                ek = e4 * e4 * env;
            }
            const double ek1 = ek + 1.0;
            const double g = 1.0 / ek1;
            lowest = std::min (lowest, g);

            // memory + step (env - memory) as (1 - step) memory + step env: the release of the next
            // sample waits for it, and the envelope then passes one multiply and one add.
            const double risen = memoryRiseKeep * memory + memoryRiseStep * env;
            const double fallen = memoryFallKeep * memory + memoryFallStep * env;
            memory = env > memory ? risen : fallen;

            const double x0 = in0[i], x1 = in1[i];
            head0 = (c0 * x0) / ek1; // b0 g x, with one rounding on the chain
            head1 = (c0 * x1) / ek1;
            fb0 = g * x0;
            fb1 = g * x1;
            gains[i] = g;
        }
        state.envelope = env;
        state.memoryState = memory;
        minGain = lowest;
        state.feedback[0] = fb0;
        state.shelf[0].s1 = p1 / kd;
        state.shelf[0].s2 = p2 / kd;
        if (nc > 1)
        {
            state.feedback[1] = fb1;
            state.shelf[1].s1 = q1 / kd;
            state.shelf[1].s2 = q2 / kd;
        }

    };
    const auto runTube = [&] (int start, int len, const double* gains) noexcept {
        // Tube stage, DC blocker, mix and make-up: outside the feedback loop. The shaper runs over
        // the whole chunk at once, so its exponentials and logarithms are computed side by side;
        // the channels' DC blockers run side by side too.
        double shaped[2][cellChunk];
        for (int c = 0; c < nc; ++c)
        {
            const double* x = channels[c] + start;
            for (int i = 0; i < len; ++i)
                shaped[c][i] = gains[i] * x[i] * D;
            shapeBlock (state.tube[c], shaped[c], len);
        }
        double* out[2] = { channels[0] + start, channels[nc - 1] + start };
        if (nc > 1)
            finishStereo (state.dcBlock, shaped, out, len, invD, m, G, settings.wetOnly);
        else
            finishMono (state.dcBlock[0], shaped[0], out[0], len, invD, m, G, settings.wetOnly);
    };

    double gains[2][cellChunk];
    int previousStart = 0, previousLength = 0;
    for (int start = 0, buffer = 0; start < numSamples; start += cellChunk, buffer ^= 1)
    {
        const int len = std::min (cellChunk, numSamples - start);
        runCell (start, len, gains[buffer]);
        if (previousLength > 0)
            runTube (previousStart, previousLength, gains[buffer ^ 1]);
        previousStart = start;
        previousLength = len;
    }
    if (previousLength > 0)
        runTube (previousStart, previousLength, gains[((numSamples - 1) / cellChunk) & 1]);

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
