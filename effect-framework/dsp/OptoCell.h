#pragma once

// The feedback opto leveller: a light cell that listens to its own output through an emphasis
// shelf, with a release that lengthens the longer and harder the cell has been lit, then a tube
// stage with a DC blocker, a dry/wet mix and make-up. Moravin is this cell with its own knobs;
// Nimbrel runs it as its opto layer (no dry part, no limit mode). The owner keeps the state as
// its own members and hands references in. Nothing here allocates, locks or throws.

#include "DspBlocks.h"

namespace mavelo
{

struct OptoCellSettings
{
    double peakReduction = 40.0; // side-chain gain 10^(0.45 pr / 20)
    double makeupDb = 0.0;
    double emphasis = 50.0;      // side-chain shelf gain 0.12 emphasis dB at min(2500 Hz, 0.49 fs)
    double drivePercent = 20.0;  // tube bias 0.15 drive / 100, drive gain 10^(0.18 drive / 20)
    double memoryPercent = 70.0; // how far the memory lengthens the release
    double mixPercent = 100.0;   // share of the levelled signal
    bool hardKnee = false;       // gain 1 / (env^9 + 1) in place of 1 / (env^2 + 1)
    bool wetOnly = false;        // the levelled signal alone: no mix, no dry term at all
};

// What a call derives from the settings with pow and the shelf's design, kept by an owner that
// wants it (Moravin) so that a call whose settings did not change skips it: small host blocks
// pay for it on every call.
struct OptoCellCoefficients
{
    double peakReduction = -1.0, emphasis = -1.0, drivePercent = -1.0, makeupDb = -1.0e300, sampleRate = -1.0;
    BiquadCoefficients shelf;
    double detectorGain = 1.0, drive = 1.0, makeupGain = 1.0; // P, D, G
};

// The owner's state, by reference. attackSeconds and the release bounds are read as they are.
struct OptoCellState
{
    double (&feedback)[2]; // cell output of the previous sample: the side chain
    double& envelope;      // light level
    double& memoryState;   // slow follower of the envelope that lengthens release
    double& dt;            // 1 / fs
    double& attackSeconds;
    double& releaseMinSeconds;
    double& releaseMaxSeconds;
    double& memoryFraction; // memoryPercent / 100, written by process
    AdaaShaper (&tube)[2];
    DcBlocker (&dcBlock)[2];
    Biquad (&shelf)[2];     // emphasis high shelf, side chain only
    OptoCellCoefficients* coefficients = nullptr; // the owner's copy of the derived values, if it keeps one
};

namespace optocell
{
// Cell dark, memory empty, tube, DC blockers and shelves restarted for this rate.
void reset (OptoCellState& state, double sampleRate) noexcept;

// Runs the cell in place over one or two channels; returns the largest gain reduction of the
// call in dB (0 for an empty call). A state that overflowed on enormous input starts over.
double process (const OptoCellSettings& settings, OptoCellState& state, double sampleRate,
                double** channels, int numChannels, int numSamples) noexcept;
} // namespace optocell

} // namespace mavelo
