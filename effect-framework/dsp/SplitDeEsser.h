#pragma once

// Split-band de-esser: a band-pass detector at the sibilance frequency drives a 4:1 reduction,
// capped by a range, of only the part of the signal above frequency / 1.45 (a fourth-order
// Linkwitz-Riley split); the part below passes untouched. The owner keeps the state as its own
// members and hands references in. Nothing here allocates, locks or throws.

#include "DspBlocks.h"

namespace mavelo
{

struct SplitDeEsserSettings
{
    double frequencyHz = 6390.0; // detector centre; the split sits at frequencyHz / 1.45
    double thresholdDb = -30.0;
    double rangeDb = 10.0;       // largest reduction
};

struct SplitDeEsserState
{
    Biquad (&detector)[2];            // band-pass (0 dB peak), Q 1.2, per channel
    LinkwitzRileySplit (&split)[2];   // per channel
    EnvelopeFollower& envelope;       // 0.3 ms / 60 ms, fed the louder channel's detector
};

namespace splitdeesser
{
constexpr double detectorQ = 1.2;
constexpr double splitRatio = 1.45;
constexpr double reductionPerDb = 0.75; // 4:1 above the threshold

void reset (SplitDeEsserState& state) noexcept;

// Runs in place over one or two channels (only those channels' filters advance); returns the
// largest reduction of the call in dB (0 for an empty call).
double process (const SplitDeEsserSettings& settings, SplitDeEsserState& state, double sampleRate,
                double** channels, int numChannels, int numSamples) noexcept;
} // namespace splitdeesser

} // namespace mavelo
