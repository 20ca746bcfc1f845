#pragma once

// Mid/side widener: the side signal plus a comb made of the mid signal delayed by 12.5 ms and
// high-passed (the spread), high-passed at the mono corner (fourth order) so the lows stay
// mono, scaled by the width. The comb enters the two channels with opposite signs, so
// L + R = 2 mid whatever the settings. Optional centre and output gains and a right-channel
// (Haas) delay. The owner keeps the state as its own members and hands references in.
// Nothing here allocates, locks or throws.

#include "DspBlocks.h"

namespace mavelo
{

struct StereoWidenerSettings
{
    double widthPercent = 100.0;
    double spreadPercent = 0.0;
    double monoBelowHz = 120.0;
    double centreGain = 1.0;
    double outputGain = 1.0;
    int haasSamples = 0;   // right-channel delay; needs a right delay line
};

struct StereoWidenerState
{
    Biquad& sideHighPass1;   // the mono corner, two sections in series
    Biquad& sideHighPass2;
    Biquad& combHighPass;    // at max(300, mono corner)
    double* midDelay;        // circular line of the mid signal
    int midDelayLength;
    int& midWrite;
    double* rightDelay = nullptr; // circular line of the right output, or none
    int rightDelayLength = 0;
    int* rightWrite = nullptr;
};

// Sums of the outputs over one call, for the correlation meter.
struct StereoWidenerSums
{
    double lr = 0.0, ll = 0.0, rr = 0.0;

    // sLR / sqrt(sLL sRR), or 1 when that root is not above 1e-12.
    double correlation() const noexcept
    {
        const double root = std::sqrt (ll * rr);
        return root > 1e-12 ? lr / root : 1.0;
    }
};

namespace stereowidener
{
// The mid delay line's length for a rate: max(1, floor(0.03 fs)) + 1 samples.
inline int midDelayLengthFor (double sampleRate) noexcept
{
    return std::max (1, (int) std::floor (0.03 * sampleRate)) + 1;
}

// Designs the three high-passes for the call and runs the two channels in place. A state
// whose mid delay line has no length yet leaves the audio untouched and returns empty sums.
StereoWidenerSums process (const StereoWidenerSettings& settings, StereoWidenerState& state, double sampleRate,
                           double* left, double* right, int numSamples) noexcept;
} // namespace stereowidener

} // namespace mavelo
