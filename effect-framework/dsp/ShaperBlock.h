#pragma once

// AdaaShaper over a whole block. The antiderivatives, whose ln cosh dominates the shaper's cost,
// are computed for the block first, a register of samples at a time (four with AVX2, else two);
// the difference quotients follow. Nothing here allocates, locks or throws.

#include "DspBlocks.h"

namespace mavelo
{

// Shapes numSamples samples in place, as AdaaShaper::process called on each sample in turn
// does: the same input limit, the same small-step midpoint path, the same output bounds and the
// same state left in the shaper. Each lane takes the per-sample path's operations in their
// order, so the results agree with it to the bit.
void shapeBlock (AdaaShaper& shaper, double* data, int numSamples) noexcept;

// The same with each sample multiplied by gains[i] on the way in and by outputScale on the way
// out, as those two passes around shapeBlock would give it, without them.
void shapeBlockScaled (AdaaShaper& shaper, double* data, int numSamples, const double* gains, double outputScale) noexcept;

// The same with two doubles to a register: what shapeBlock runs on processors without AVX2.
void shapeBlockTwoWide (AdaaShaper& shaper, double* data, int numSamples) noexcept;

} // namespace mavelo
