#pragma once

// The one-knob vocal compressor chain: a gate, an energy lift on transients and a soft-knee
// compressor whose threshold, ratio and make-up follow one Compress amount, then a soft ceiling.
// Idrovane is this chain with its own knobs; Nimbrel runs it as its compressor layer. The owner
// keeps the state (followers, smoothed gain, clippers) as its own members and hands references
// in, so each product's member list stays its own. Nothing here allocates, locks or throws.

#include "DspBlocks.h"

namespace mavelo
{

struct VocalCompressorSettings
{
    double gateDb = -60.0;         // gate threshold
    double energyPercent = 30.0;   // energy lift amount
    double compressPercent = 50.0; // compression amount, 0..100
    double releaseMs = 120.0;      // release of the level follower
    double ceilingDb = -1.0;       // soft ceiling
    double trimDb = 0.0;           // extra gain folded into the make-up (an output trim)
};

// What a call derives from the settings and the rate with exp and pow, kept by an owner that
// wants it (Idrovane) so that a call whose settings did not change skips it: small host blocks
// pay for it on every call.
struct VocalCompressorCoefficients
{
    double releaseMs = -1.0, ceilingDb = -1.0e300, trimDb = -1.0e300, compressPercent = -1.0, sampleRate = -1.0;
    double fastAttack = 0.0, fastRelease = 0.0, slowAttack = 0.0, slowRelease = 0.0, levelAttack = 0.0, levelRelease = 0.0;
    double ceilingGain = 1.0, inputScale = 1.0, smoothing = 0.0;
};

// The owner's state, by reference.
struct VocalCompressorState
{
    EnvelopeFollower& fast;  // transients: 0.5 ms / 30 ms
    EnvelopeFollower& slow;  // body: 25 ms / 250 ms
    EnvelopeFollower& level; // gate and compressor: 3 ms / release
    double& smoothedGainDb;  // the gain applied to the last sample, dB
    AdaaShaper (&clipper)[2];
    VocalCompressorCoefficients* coefficients = nullptr; // the owner's copy of the derived values, if it keeps one
};

// Maxima over one call, all 0 or positive (0 for an empty call).
struct VocalCompressorMeters
{
    double compressionDb = 0.0;
    double gateDb = 0.0;
    double liftDb = 0.0;
};

namespace vocalcompressor
{
// The static curve: gain change in dB (0 or negative) for a level `over` dB above the
// threshold, with a 6 dB soft knee and `slope` dB per dB above it.
inline double kneeGainDb (double over, double slope) noexcept
{
    if (std::abs (over) <= 3.0)
        return slope * (over + 3.0) * (over + 3.0) / 12.0;
    return over > 0.0 ? slope * over : 0.0;
}

// The Compress amount's laws.
inline double thresholdFor (double compress) noexcept { return -0.4 * compress; }
inline double ratioFor (double compress) noexcept { return 2.0 + 0.04 * compress; }
inline double slopeFor (double ratio) noexcept { return -(1.0 - 1.0 / std::max (1.0, ratio)); }
// 30 % of the reduction a steady -12 dBFS would get, in dB.
inline double makeupDbFor (double compress) noexcept
{
    return -0.3 * kneeGainDb (-12.0 - thresholdFor (compress), slopeFor (ratioFor (compress)));
}

// Followers cleared, gain 0 dB, clippers restarted.
void reset (VocalCompressorState& state) noexcept;

// Runs the chain in place over one or two channels (the detector hears the louder of them;
// only those channels' clippers advance). A state that overflowed on enormous input starts over.
VocalCompressorMeters process (const VocalCompressorSettings& settings, VocalCompressorState& state,
                               double sampleRate, double** channels, int numChannels, int numSamples) noexcept;
} // namespace vocalcompressor

} // namespace mavelo
