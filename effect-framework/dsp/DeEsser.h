#pragma once

// Split-band de-esser for one or two channels: a band-pass detector per channel feeds one peak
// envelope linked over the channels; every dB of envelope above the threshold takes 0.75 dB
// off, never more than the range, and the reduction is applied above a fourth-order
// Linkwitz-Riley split just below the detector frequency. The de-esser product and the
// channel strip's de-esser layer both run it, each with its own settings.

#include "DspBlocks.h"

namespace mavelo
{

// What a de-esser is set to; renewed once per processing call.
struct DeEsserSettings
{
    double frequencyHz = 6390.0; // detector centre; the split sits at frequencyHz / splitDivisor
    double thresholdDb = -30.0;  // envelope level where the reduction starts
    double rangeDb = 10.0;       // largest reduction
};

struct DeEsser
{
    static constexpr int maxChannels = 2;
    static constexpr double detectorQ = 1.2;         // band-pass, 0 dB at its centre
    static constexpr double splitDivisor = 1.45;     // split frequency = detector frequency / 1.45
    static constexpr double attackSeconds = 0.0003;  // fast enough to catch the start of an S
    static constexpr double releaseSeconds = 0.06;
    static constexpr double reductionPerDb = 0.75;   // 4:1 above the threshold

    // What a run writes back into the channels.
    enum class Output
    {
        split,  // low + high x gain: only the part above the split is reduced
        wide,   // the whole signal x gain
        listen  // the detector signal, unreduced
    };

    Biquad detector[maxChannels];
    LinkwitzRileySplit split[maxChannels];
    EnvelopeFollower envelope;
    double thresholdDb = -30.0;
    double rangeDb = 10.0;

    // Designs the detectors and splits of both channels, the envelope times and the law.
    // States run on.
    void design (const DeEsserSettings& settings, double sampleRate) noexcept;

    // Clears every filter state and the envelope; coefficients stay.
    void reset() noexcept;

    // The static law: reduction in dB (0 or positive unless the range is negative) for an
    // envelope value, 20 log10 (max (1e-12, env)) - threshold taken 0.75 times when positive,
    // capped at the range.
    static double reductionDb (double envelopeValue, double thresholdDb, double rangeDb) noexcept;

    // Processes numSamples of up to two channels in place (a third and further channels are left
    // alone; with one channel only the states of channel 0 move; with none only the envelope
    // runs, on silence). Each output sample is multiplied by outputGain last. The split
    // sections run only for Output::split and otherwise keep their states. Returns the
    // largest reduction of the run in dB, 0 for an empty run. A run that leaves a state
    // non-finite (NaN or infinite input) starts the states over.
    double process (double* const* channels, int numChannels, int numSamples,
                    Output output = Output::split, double outputGain = 1.0) noexcept;
};

} // namespace mavelo
