#include "VocalCompressor.h"
#include "ShaperBlock.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace mavelo::vocalcompressor
{

namespace
{
constexpr int gainChunk = 256; // gains of one pass of the detector, kept on the stack
} // namespace

void reset (VocalCompressorState& state) noexcept
{
    state.fast.reset();
    state.slow.reset();
    state.level.reset();
    state.smoothedGainDb = 0.0;
    state.clipper[0].reset();
    state.clipper[1].reset();
}

VocalCompressorMeters process (const VocalCompressorSettings& settings, VocalCompressorState& state,
                               double sampleRate, double** channels, int numChannels, int numSamples) noexcept
{
    const double fs = sampleRate;
    state.fast.setTimes (0.0005, 0.03, fs);
    state.slow.setTimes (0.025, 0.25, fs);
    state.level.setTimes (0.003, 0.001 * settings.releaseMs, fs);

    const double threshold = thresholdFor (settings.compressPercent);
    const double slope = slopeFor (ratioFor (settings.compressPercent));
    const double makeupDb = -0.3 * kneeGainDb (-12.0 - threshold, slope);
    const double ceilingGain = std::pow (10.0, settings.ceilingDb / 20.0);
    // Make-up and trim, and the step into the clipper's unit range, in one factor.
    const double inputScale = std::pow (10.0, (makeupDb + settings.trimDb) / 20.0) / ceilingGain;
    const double smoothing = std::exp (-1.0 / (0.002 * fs));
    const double approach = 1.0 - smoothing;
    const double liftScale = settings.energyPercent / 100.0 * 0.6;
    const bool lifting = liftScale > 0.0;
    const double gateDb = settings.gateDb;
    const int nc = std::clamp (numChannels, 1, 2);

    double compressionMax = 0.0, gateMax = 0.0, liftMax = 0.0;
    double gains[gainChunk];

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int len = std::min (gainChunk, numSamples - start);

        // One gain per sample for all channels, in passes: the followers and the smoother are
        // cheap recurrences, while the logarithms and exponentials between them depend on
        // nothing but their own sample and run vectorised.
        EnvelopeFollower level = state.level, fast = state.fast, slow = state.slow;
        const double* in0 = channels[0] + start;
        const double* in1 = channels[nc - 1] + start;
        double levelLinear[gainChunk], leadLinear[gainChunk], levelDb[gainChunk], leadDb[gainChunk];
        for (int i = 0; i < len; ++i)
        {
            const double p = std::max (std::abs (in0[i]), std::abs (in1[i]));
            levelLinear[i] = std::max (level.process (p), 1e-12);
            leadLinear[i] = std::max (fast.process (p), 1e-12);
            levelDb[i] = std::max (slow.process (p), 1e-12); // reused below: the slow envelope
        }
        // How far the transient envelope leads: the divisions in a pass of their own, side by side.
        for (int i = 0; i < len; ++i)
            leadLinear[i] /= levelDb[i];
        state.level = level;
        state.fast = fast;
        state.slow = slow;
        vectormath::linearToDb (levelLinear, levelDb, len);
        vectormath::linearToDb (leadLinear, leadDb, len);

        // The gain terms and the 2 ms smoother in one loop: the terms depend only on their own
        // sample and fill the time the smoother's recurrence waits, which is kept to one multiply
        // and one add per sample as smoothing s + (1 - smoothing) target.
        double smoothed = state.smoothedGainDb;
        for (int i = 0; i < len; ++i)
        {
            const double lift = lifting ? std::min (9.0, std::max (0.0, leadDb[i]) * liftScale) : 0.0;
            const double gateGain = gateDb > levelDb[i] ? std::max (2.0 * (levelDb[i] - gateDb), -40.0) : 0.0;
            const double compGain = kneeGainDb (levelDb[i] + lift - threshold, slope);
            const double target = gateGain + lift + compGain; // the target gain in dB

            compressionMax = std::max (compressionMax, -compGain);
            gateMax = std::max (gateMax, -gateGain);
            liftMax = std::max (liftMax, lift);

            smoothed = smoothing * smoothed + approach * target;
            levelLinear[i] = smoothed; // reused: the smoothed gain in dB
        }
        state.smoothedGainDb = smoothed;

        vectormath::dbToLinear (levelLinear, gains, len, inputScale);

        // The soft ceiling of each channel, a block of samples at a time.
        for (int c = 0; c < nc; ++c)
            shapeBlockScaled (state.clipper[c], channels[c] + start, len, gains, ceilingGain);
    }

    // Should the state still overflow (finite but enormous double input), the followers or the
    // smoother would stay stuck on NaN for good; start them over instead.
    if (! (std::isfinite (state.level.env) && std::isfinite (state.fast.env) && std::isfinite (state.slow.env)
           && std::isfinite (state.smoothedGainDb)))
        reset (state);

    return { compressionMax, gateMax, liftMax };
}

} // namespace mavelo::vocalcompressor
