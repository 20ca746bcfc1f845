#pragma once

#include "MaveloProcessor.h"
#include "dsp/VocalCompressor.h"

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

    // The compressor's static curve and the Compress knob's laws (the shared chain's).
    static double kneeGainDb (double over, double slope) noexcept { return vocalcompressor::kneeGainDb (over, slope); }
    static double thresholdFor (double compress) noexcept { return vocalcompressor::thresholdFor (compress); }
    static double ratioFor (double compress) noexcept { return vocalcompressor::ratioFor (compress); }
    static double slopeFor (double ratio) noexcept { return vocalcompressor::slopeFor (ratio); }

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
    VocalCompressorCoefficients coefficients; // derived from the knobs and the rate, kept while they stay

private:
    void readParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Idrovane)
};

} // namespace mavelo
