#pragma once

// Four-band harmonic exciter: a phase-compensated four-band crossover, a biased anti-aliased
// tanh per band driven by the band's drive, and the harmonics the saturation added, DC-blocked,
// mixed back onto each band. The residue compares the shaper's output with the band delayed by
// the same half sample as the anti-aliased shaper's own (its output for a small input is the
// mean of the last two inputs), so a quiet band passes at its level and only true harmonics
// are added. The owner keeps the state as its own members and hands references in. Nothing
// here allocates, locks or throws.

#include "DspBlocks.h"

namespace mavelo
{

struct BandExcitePlan
{
    double drive[4] {};  // per band, 0..100: drive gain 10^(0.3 drive / 20)
    double mix[4] {};    // per band: share of the residue added back
    double bias = 0.0;   // the shapers' bias
};

struct BandExciterState
{
    FourBandCrossover& crossover;  // frequencies set by the owner
    AdaaShaper (&shapers)[2][4];
    DcBlocker (&dcBlockers)[2][4];
    double (&previousBand)[2][4];  // each band's previous sample, for the half-sample delay
};

namespace bandexciter
{
// Shapers restarted, DC blockers prepared for the rate, crossover and previous samples cleared.
void reset (BandExciterState& state, double sampleRate) noexcept;

// Runs in place over one or two channels; residuePeak[k] receives the largest |DC-blocked
// residue| of band k over the channels and samples of the call (0 for an empty call).
void process (const BandExcitePlan& plan, BandExciterState& state, double** channels, int numChannels,
              int numSamples, double residuePeak[4]) noexcept;

// A residue peak on the meter scale: 0 at -60 dB and below, 20 at 0 dB.
inline double meterFor (double residuePeak) noexcept
{
    return std::max (0.0, 20.0 * std::log10 (std::max (1e-12, residuePeak)) + 60.0) / 3.0;
}
} // namespace bandexciter

} // namespace mavelo
