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
    double dt, releaseBase, releaseSpan;
    double attackKeep, attackStep; // 1 - step and step dt / (tau + dt)
    double riseKeep, riseStep, fallKeep, fallStep;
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
    double largestDivisor;         // of the gains 1 / divisor so far: the smallest gain is 1 over it
    double p1, p2, q1, q2;         // the two side-chain shelves' states, in Kd units
    double fb0, fb1, head0, head1; // side-chain inputs and b0 times them
};

// One sample of the cell, driven by the previous sample's output; returns the gain's divisor
// env^2 + 1 (env^9 + 1 with the hard knee). Everything a sample waits for is one long chain
// (filter, envelope, gain, the filter again), so it is kept short: the input's share of the
// filter, b0 x, is formed ahead, both envelope steps are taken and the comparison only picks
// one, the release step, which depends on the slower memory, is formed beside the chain, and
// the gain is applied as a division by its divisor, so no reciprocal waits in between.
// runStereoCell takes the same operations, the channels side by side.
template <bool Stereo>
inline double cellStep (const CellConstants& k, CellRegisters& r, double x0, double x1) noexcept
{
    const double y0 = r.head0 + r.p1;
    const double y1 = r.head1 + r.q1;
    r.p1 = k.c1 * r.fb0 - k.d1 * y0 + r.p2;
    r.p2 = k.c2 * r.fb0 - k.d2 * y0;
    r.q1 = k.c1 * r.fb1 - k.d1 * y1 + r.q2;
    r.q2 = k.c2 * r.fb1 - k.d2 * y1;
    const double N = Stereo ? std::max (std::max (0.0, std::abs (y0)), std::abs (y1)) : std::max (0.0, std::abs (y0));

    const double releaseStep = k.dt / (k.releaseBase + k.releaseSpan * clampBetween (r.memory, 0.0, 1.0));
    const double attacked = k.attackKeep * r.env + k.attackStep * N;
    const double released = (1.0 - releaseStep) * r.env + releaseStep * N;
    const double env = N > r.env ? attacked : released;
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

    // memory + step (env - memory) as (1 - step) memory + step env: the release of the next
    // sample waits for it, and the envelope then passes one multiply and one add.
    const double risen = k.riseKeep * r.memory + k.riseStep * env;
    const double fallen = k.fallKeep * r.memory + k.fallStep * env;
    r.memory = env > r.memory ? risen : fallen;

    r.head0 = (k.c0 * x0) / ek1; // b0 g x
    r.head1 = (k.c0 * x1) / ek1;
    r.fb0 = x0 / ek1; // g x
    r.fb1 = x1 / ek1;
    return ek1;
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
#endif

} // namespace mavelo::optocell
