#include "Idrovane.h"
#include "dsp/VectorMath.h"
#include "dsp/ShaperBlock.h"

#include <algorithm>
#include <cmath>

namespace mavelo
{

namespace
{
constexpr int gainChunk = 256; // gains of one pass of the detector, kept on the stack
} // namespace

void Idrovane::prepare (double newSampleRate, int /*blockSize*/)
{
    readParameters();
    // A host that reports no usable rate still gets finite time constants.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    fastEnv.reset();
    slowEnv.reset();
    levelEnv.reset();
    smoothedGainDb = 0.0;
    ceilingShaper[0].reset();
    ceilingShaper[1].reset();
}

void Idrovane::process (double** channels, int numChannels, int numSamples)
{
    readParameters();

    const double fs = sampleRate;
    fastEnv.setTimes (0.0005, 0.03, fs);
    slowEnv.setTimes (0.025, 0.25, fs);
    levelEnv.setTimes (0.003, 0.001 * releaseMs, fs);

    const double threshold = thresholdFor (compressPercent);
    const double slope = slopeFor (ratioFor (compressPercent));
    const double makeupDb = -0.3 * kneeGainDb (-12.0 - threshold, slope);
    const double ceilingGain = std::pow (10.0, ceilingDb / 20.0);
    // Make-up and output trim, and the step into the clipper's unit range, in one factor.
    const double inputScale = std::pow (10.0, (makeupDb + outDb) / 20.0) / ceilingGain;
    const double smoothing = std::exp (-1.0 / (0.002 * fs));
    const double liftScale = energyPercent / 100.0 * 0.6;
    const bool lifting = liftScale > 0.0;
    const int nc = std::clamp (numChannels, 1, 2);

    double compressionMax = 0.0, gateMax = 0.0, liftMax = 0.0;
    double gains[gainChunk];

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int len = std::min (gainChunk, numSamples - start);

        // One gain per sample for all channels, in passes: the followers and the smoother are
        // cheap recurrences, while the logarithms and exponentials between them depend on
        // nothing but their own sample and run vectorised.
        EnvelopeFollower level = levelEnv, fast = fastEnv, slow = slowEnv;
        const double* in0 = channels[0] + start;
        const double* in1 = channels[nc - 1] + start;
        double levelLinear[gainChunk], leadLinear[gainChunk], levelDb[gainChunk], leadDb[gainChunk];
        for (int i = 0; i < len; ++i)
        {
            const double p = std::max (std::abs (in0[i]), std::abs (in1[i]));
            levelLinear[i] = std::max (level.process (p), 1e-12);
            const double fastEnvelope = std::max (fast.process (p), 1e-12);
            const double slowEnvelope = std::max (slow.process (p), 1e-12);
            leadLinear[i] = fastEnvelope / slowEnvelope; // how far the transient envelope leads
        }
        levelEnv = level;
        fastEnv = fast;
        slowEnv = slow;
        vectormath::linearToDb (levelLinear, levelDb, len);
        vectormath::linearToDb (leadLinear, leadDb, len);

        for (int i = 0; i < len; ++i)
        {
            const double lift = lifting ? std::min (9.0, std::max (0.0, leadDb[i]) * liftScale) : 0.0;
            const double gateGain = gateDb > levelDb[i] ? std::max (2.0 * (levelDb[i] - gateDb), -40.0) : 0.0;
            const double compGain = kneeGainDb (levelDb[i] + lift - threshold, slope);
            gains[i] = gateGain + lift + compGain; // the target gain in dB

            compressionMax = std::max (compressionMax, -compGain);
            gateMax = std::max (gateMax, -gateGain);
            liftMax = std::max (liftMax, lift);
        }

        double smoothed = smoothedGainDb;
        for (int i = 0; i < len; ++i)
        {
            smoothed = gains[i] + (smoothed - gains[i]) * smoothing;
            levelLinear[i] = smoothed; // reused: the smoothed gain in dB
        }
        smoothedGainDb = smoothed;

        vectormath::dbToLinear (levelLinear, gains, len, inputScale);

        // The soft ceiling of each channel, a block of samples at a time.
        for (int c = 0; c < nc; ++c)
        {
            double* x = channels[c] + start;
            for (int i = 0; i < len; ++i)
                x[i] *= gains[i];
            shapeBlock (ceilingShaper[c], x, len);
            for (int i = 0; i < len; ++i)
                x[i] *= ceilingGain;
        }
    }

    // Should the state still overflow (finite but enormous double input), the followers or the
    // smoother would stay stuck on NaN for good; start them over instead.
    if (! (std::isfinite (levelEnv.env) && std::isfinite (fastEnv.env) && std::isfinite (slowEnv.env)
           && std::isfinite (smoothedGainDb)))
        prepare (sampleRate, 0);

    displayValues[0].exchange ((float) compressionMax);
    displayValues[1].exchange ((float) gateMax);
    displayValues[2].exchange ((float) liftMax);
}

} // namespace mavelo
