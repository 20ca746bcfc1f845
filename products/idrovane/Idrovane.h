#pragma once

#include "MaveloProcessor.h"
#include "dsp/DspBlocks.h"

namespace mavelo
{

// One-knob vocal compressor: a gate, an energy lift on transients and a soft-knee compressor
// whose threshold, ratio and make-up follow the Compress knob, then a soft ceiling.
class Idrovane : public MaveloProcessor
{
public:
    Idrovane();
    ~Idrovane() override;

    static const PluginSpec& makeSpec();

    // The compressor's static curve: gain change in dB (0 or negative) for a level `over` dB
    // above the threshold, with a 6 dB soft knee and `slope` dB per dB above it.
    static double kneeGainDb (double over, double slope) noexcept
    {
        if (std::abs (over) <= 3.0)
            return slope * (over + 3.0) * (over + 3.0) / 12.0;
        return over > 0.0 ? slope * over : 0.0;
    }

    // The Compress knob's laws.
    static double thresholdFor (double compress) noexcept { return -0.4 * compress; }
    static double ratioFor (double compress) noexcept { return 2.0 + 0.04 * compress; }
    static double slopeFor (double ratio) noexcept { return -(1.0 - 1.0 / std::max (1.0, ratio)); }

    void prepare (double newSampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Parameter copies, refreshed at the start of every prepare and process call.
    double gateDb = -60.0;
    double energyPercent = 30.0;
    double compressPercent = 50.0;
    double releaseMs = 120.0;
    double ceilingDb = -1.0;
    double outDb = 0.0;
    double sampleRate = 48000.0;

    double smoothedGainDb = 0.0;   // total gain applied to the last sample
    EnvelopeFollower fastEnv;      // transients: 0.5 ms / 30 ms
    EnvelopeFollower slowEnv;      // body: 25 ms / 250 ms
    EnvelopeFollower levelEnv;     // gate and compressor: 3 ms / Release
    AdaaShaper ceilingShaper[2];

private:
    void readParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Idrovane)
};

} // namespace mavelo
