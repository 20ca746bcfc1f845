#include "OptoCell.h"
#include "OptoCellStep.h"
#include "ShaperBlock.h"

#include <algorithm>
#include <cmath>

namespace mavelo::optocell
{

namespace
{
constexpr int cellChunk = 64; // outputs of one pass of the cell, kept on the stack

bool isFinite (double v) noexcept { return std::isfinite (v); }

void finishMono (DcBlocker& dcBlock, const double* shaped, double* x, int len, const TubeConstants& t) noexcept
{
    DcBlocker blocker = dcBlock; // a local, so that writing the samples cannot alias it
    for (int i = 0; i < len; ++i)
        x[i] = finishSample (blocker, shaped[i], x[i], t);
    dcBlock = blocker;
}

// Both channels in one loop: the two blockers' recurrences then run side by side.
void finishStereo (DcBlocker (&dcBlock)[2], const double (&shaped)[2][cellChunk], double* const (&x)[2], int len,
                   const TubeConstants& t) noexcept
{
    DcBlocker left = dcBlock[0], right = dcBlock[1];
    double* l = x[0];
    double* r = x[1];
    for (int i = 0; i < len; ++i)
    {
        l[i] = finishSample (left, shaped[0][i], l[i], t);
        r[i] = finishSample (right, shaped[1][i], r[i], t);
    }
    dcBlock[0] = left;
    dcBlock[1] = right;
}

// The cell over one chunk, then the tube stage of the chunk before it: the two are independent,
// so the tube stage's throughput-bound work fills some of the time the cell's chain leaves idle.
template <bool Stereo>
void runChunked (const CellConstants& k, const TubeConstants& t, CellRegisters& r, OptoCellState& state,
                 double** channels, int numSamples) noexcept
{
    constexpr int nc = Stereo ? 2 : 1;
    // The cell's outputs g x, the tube stage's inputs before the drive, one chunk in each half.
    double levelled[2][2][cellChunk];
    const auto runTube = [&] (int start, int len, double (&shaped)[2][cellChunk]) noexcept {
        // The shaper runs over the whole chunk at once, so its polynomials run side by side.
        for (int c = 0; c < nc; ++c)
        {
            for (int i = 0; i < len; ++i)
                shaped[c][i] *= t.drive;
            shapeBlock (state.tube[c], shaped[c], len);
        }
        double* out[2] = { channels[0] + start, channels[nc - 1] + start };
        if (Stereo)
            finishStereo (state.dcBlock, shaped, out, len, t);
        else
            finishMono (state.dcBlock[0], shaped[0], out[0], len, t);
    };

    int previousStart = 0, previousLength = 0;
    for (int start = 0, buffer = 0; start < numSamples; start += cellChunk, buffer ^= 1)
    {
        const int len = std::min (cellChunk, numSamples - start);
        const double* in0 = channels[0] + start;
        const double* in1 = channels[nc - 1] + start;
        CellRegisters cell = r; // a local, so that writing the outputs cannot alias it
        for (int i = 0; i < len; ++i)
        {
            cellStep<Stereo> (k, cell, in0[i], in1[i]);
            levelled[buffer][0][i] = cell.x0 * cell.gain;
            levelled[buffer][1][i] = cell.x1 * cell.gain;
        }
        r = cell;
        if (previousLength > 0)
            runTube (previousStart, previousLength, levelled[buffer ^ 1]);
        previousStart = start;
        previousLength = len;
    }
    if (previousLength > 0)
        runTube (previousStart, previousLength, levelled[((numSamples - 1) / cellChunk) & 1]);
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
    OptoCellCoefficients local;
    OptoCellCoefficients& c = state.coefficients != nullptr ? *state.coefficients : local;
    if (! (c.peakReduction == settings.peakReduction && c.emphasis == settings.emphasis
           && c.drivePercent == settings.drivePercent && c.makeupDb == settings.makeupDb && c.sampleRate == sampleRate))
    {
        c.peakReduction = settings.peakReduction;
        c.emphasis = settings.emphasis;
        c.drivePercent = settings.drivePercent;
        c.makeupDb = settings.makeupDb;
        c.sampleRate = sampleRate;
        c.detectorGain = std::pow (10.0, 0.45 * settings.peakReduction / 20.0);
        c.shelf = highShelf (std::min (2500.0, 0.49 * sampleRate), 0.7, 0.12 * settings.emphasis, sampleRate);
        c.drive = std::pow (10.0, settings.drivePercent * 0.18 / 20.0);
        c.makeupGain = std::pow (10.0, settings.makeupDb / 20.0);
    }
    const double P = c.detectorGain;
    const BiquadCoefficients& shelfCoefficients = c.shelf;
    state.shelf[0].setCoefficients (shelfCoefficients);
    state.shelf[1].setCoefficients (shelfCoefficients);

    const bool hardKnee = settings.hardKnee; // exponent 9 instead of 2
    state.memoryFraction = settings.memoryPercent / 100.0;

    // setBias also recomputes the shaper's last antiderivative, which for an unchanged bias is
    // the value the shaper left, to the bit.
    const double bias = 0.15 * settings.drivePercent / 100.0;
    for (int ch = 0; ch < 2; ++ch)
        if (! (state.tube[ch].bias == bias))
            state.tube[ch].setBias (bias);

    const double D = c.drive;
    const double invD = 1.0 / D;
    const double G = c.makeupGain;
    const double Kd = 0.9 * P;
    const double dt = state.dt;
    const double releaseMinSeconds = state.releaseMinSeconds;
    // Step sizes dt / (tau + dt) that stay fixed for the call, and 1 - step for the attack.
    const double attackStep = dt / (state.attackSeconds + dt);
    const double memoryRiseStep = dt / (1.2 + dt);
    const double memoryFallStep = dt / (6.0 + dt);
    const int nc = std::clamp (numChannels, 1, 2);

    // The side chain with the detector gain in its numerator: the filter is linear, so its output
    // is Kd times the shelf's and |y| is the detector value N itself.
    const double releaseBase = releaseMinSeconds + dt;
    const double span = (state.releaseMaxSeconds - releaseMinSeconds) * state.memoryFraction;
    const CellConstants k { shelfCoefficients.b0 * Kd, shelfCoefficients.b1 * Kd, shelfCoefficients.b2 * Kd,
                            shelfCoefficients.a1, shelfCoefficients.a2, dt, 1.0 - attackStep, attackStep,
                            memoryRiseStep, memoryFallStep, span * memoryRiseStep, span * memoryFallStep,
                            releaseBase, span, releaseBase + span, hardKnee };
    const TubeConstants t { D, invD, settings.mixPercent / 100.0, G, settings.wetOnly };

    // The shelf states in Kd units, so that they carry on from the unscaled filter; the previous
    // output g x enters as an input with gain 1.
    const double denom = releaseDenominator (k, state.memoryState);
    CellRegisters r { state.envelope, state.memoryState, 1.0, denom,
                      state.shelf[0].s1 * Kd, state.shelf[0].s2 * Kd, state.shelf[1].s1 * Kd, state.shelf[1].s2 * Kd,
                      state.feedback[0], state.feedback[1], 1.0, 1.0, 1.0 / denom };
#if MAVELO_X86_VECTORS
    if (nc > 1)
        runStereo (k, t, r, state, channels[0], channels[1], numSamples);
    else
        runMono (k, t, r, state, channels[0], numSamples);
#else
    if (nc > 1)
        runChunked<true> (k, t, r, state, channels, numSamples);
    else
        runChunked<false> (k, t, r, state, channels, numSamples);
#endif

    state.envelope = r.env;
    state.memoryState = r.memory;
    state.feedback[0] = r.x0 * r.gain;
    state.shelf[0].s1 = r.p1 / Kd;
    state.shelf[0].s2 = r.p2 / Kd;
    if (nc > 1)
    {
        state.feedback[1] = r.x1 * r.gain;
        state.shelf[1].s1 = r.q1 / Kd;
        state.shelf[1].s2 = r.q2 / Kd;
    }
    // The reduction is largest where the gain is smallest, so one logarithm per call suffices.
    const double minGain = 1.0 / r.largestDivisor;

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
