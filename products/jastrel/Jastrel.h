#pragma once

#include "MaveloProcessor.h"

namespace mavelo
{

// Vocal rider: the smoothed power of the channel mean steers a gain (the ride) toward
// target - level within +-range, at a pace set by the speed; below the sensitivity floor the
// ride relaxes to 0 dB.
class Jastrel : public MaveloProcessor
{
public:
    Jastrel();
    ~Jastrel() override;

    static const PluginSpec& makeSpec();

    // Ride time constant in milliseconds: 2000 ms at speed 0, 60 ms at 100.
    static double rideTimeMs (double speedPercent) noexcept;

    void prepare (double newSampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Parameter copies, refreshed at the start of every prepare and process call.
    double target = -18.0;      // dB
    double range = 6.0;         // dB
    double speed = 50.0;        // %
    double sensitivity = -50.0; // dB
    double output = 0.0;        // dB

    double ride = 0.0;          // dB, positive lifts
    double sampleRate = 48000.0;
    double powerCoeff = 0.0;    // 300 ms one-pole of the power
    double power = 0.0;         // smoothed mean square of the channel mean

private:
    void readParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Jastrel)
};

} // namespace mavelo
