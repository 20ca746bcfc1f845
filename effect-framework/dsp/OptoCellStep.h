#pragma once

// The opto cell's step and what one call derives for it, shared by the cell's chunked form
// (OptoCell.cpp) and its stereo form interleaved with the tube stage (OptoCellStereo.inc).
// Internal to the cell.

#include "OptoCell.h"

namespace mavelo::optocell
{

// Fixed for one call.
struct CellConstants
{
    double c0, c1, c2, d1, d2; // the side chain: the emphasis shelf with the detector gain Kd in its numerator
    double dt;
    double attackKeep, attackStep; // 1 - step and step dt / (tau + dt)
    double riseStep, fallStep;     // the memory's steps toward the envelope
    // The release's tau + dt for the next sample, base + span clamp (memory, 0, 1), as a line in
    // the step toward the new envelope: memory moves by step (env - memory), so tau + dt is
    // (base + span memory) + span step (env - memory), no more than base + span.
    double spanRiseStep, spanFallStep, releaseBase, releaseSpan, releaseTop;
    bool hardKnee;
};

// The tube stage, DC blocker, mix and make-up of one call.
struct TubeConstants
{
    double drive, invDrive; // D and 1 / D
    double mix, gain;       // m and G
    bool wetOnly;
};

// The cell's running values, held in registers over a call.
struct CellRegisters
{
    double env, memory;
    double largestDivisor; // of the gains 1 / divisor so far: the smallest gain is 1 over it
    double denom;          // tau + dt of the next sample's release
    double p1, p2, q1, q2; // the two side-chain shelves' states, in Kd units
    double x0, x1;         // the previous sample's inputs
    double divisor, gain;  // its gain's divisor and the gain 1 / divisor
    double releaseGain;    // 1 / (divisor denom)
};

// The release's tau + dt from a memory, as the call starts.
inline double releaseDenominator (const CellConstants& k, double memory) noexcept
{
    return k.releaseBase + k.releaseSpan * clampBetween (memory, 0.0, 1.0);
}

// One sample of the cell, driven by the previous sample's output g x. Everything a sample waits
// for is one long chain (filter, envelope, gain, the filter again), so it is kept short. The side
// chain's output y = b0 g x + s1 is taken as w g with w = b0 x + s1 divisor, so the reciprocal
// g = 1 / divisor runs beside the filter instead of ahead of it, and the envelope's steps are
// formed from w with g (and the release's 1 / (tau + dt)) applied last:
//   attack  (keep env + step N)                = (keep env divisor + step |w|) g
//   release ((1 - dt / d) env + (dt / d) N)    = (env (d - dt) divisor + dt |w|) / (divisor d).
// The release's d is a line in the new envelope (see CellConstants), not a function of the
// memory after it, and both reciprocals are taken as the step ends, side by side, so neither
// waits for the other. N > env is |w| > env divisor.
// runStereoCell takes the same operations, the channels side by side.
template <bool Stereo>
inline void cellStep (const CellConstants& k, CellRegisters& r, double x0, double x1) noexcept
{
    const double w0 = r.p1 * r.divisor + k.c0 * r.x0;
    const double w1 = r.q1 * r.divisor + k.c0 * r.x1;
    // The filter's states from its input g x and output w g of the previous sample.
    const double fb0 = r.x0 * r.gain, fb1 = r.x1 * r.gain, y0 = w0 * r.gain, y1 = w1 * r.gain;
    r.p1 = k.c1 * fb0 + (r.p2 - k.d1 * y0);
    r.p2 = k.c2 * fb0 - k.d2 * y0;
    r.q1 = k.c1 * fb1 + (r.q2 - k.d1 * y1);
    r.q2 = k.c2 * fb1 - k.d2 * y1;
    const double u = Stereo ? std::max (std::abs (w0), std::abs (w1)) : std::abs (w0);

    const double envDivisor = r.env * r.divisor;
    const bool attack = u > envDivisor;
    const double env = ((attack ? k.attackKeep : r.denom - k.dt) * envDivisor + (attack ? k.attackStep : k.dt) * u)
                       * (attack ? r.gain : r.releaseGain);
    r.env = env;

    const double e2 = env * env;
    double ek = e2;
    if (k.hardKnee)
    {
        const double e4 = e2 * e2;
        ek = e4 * e4 * env;
    }
    const double ek1 = ek + 1.0;
    r.largestDivisor = std::max (r.largestDivisor, ek1);

    const bool rising = env > r.memory;
    const double toward = env - r.memory;
    r.denom = std::min ((k.releaseBase + k.releaseSpan * r.memory) + (rising ? k.spanRiseStep : k.spanFallStep) * toward,
                        k.releaseTop);
    r.memory = r.memory + (rising ? k.riseStep : k.fallStep) * toward;

    r.divisor = ek1;
    r.gain = 1.0 / ek1;
    r.releaseGain = 1.0 / (ek1 * r.denom);
    r.x0 = x0;
    r.x1 = x1;
}

// The DC blocker, mix and make-up after the shaper, u = shaped / D (as shaped times 1 / D).
inline double finishSample (DcBlocker& blocker, double shaped, double x, const TubeConstants& t) noexcept
{
    const double w = blocker.process (shaped * t.invDrive);
    return t.wetOnly ? w * t.gain : ((w - x) * t.mix + x) * t.gain;
}

#if MAVELO_X86_VECTORS
// The cell and the tube stage of a two-channel call in one pass (ShaperBlock.cpp). The registers
// are read from and left in r.
void runStereo (const CellConstants& k, const TubeConstants& t, CellRegisters& r, OptoCellState& state,
                  double* left, double* right, int numSamples) noexcept;

// The same for one channel, with the operations of a stereo call of it (the first channel's
// state alone advances).
void runMono (const CellConstants& k, const TubeConstants& t, CellRegisters& r, OptoCellState& state,
              double* samples, int numSamples) noexcept;
#endif

} // namespace mavelo::optocell
