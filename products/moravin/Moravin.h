#pragma once

#include "MaveloProcessor.h"
#include "dsp/OptoCell.h"

namespace mavelo
{

// Opto compressor: a feedback leveller whose light cell listens to its own output through an
// emphasis shelf, with a programme-dependent release, a tube stage, mix and make-up gain.
class Moravin : public MaveloProcessor
{
public:
    Moravin();
    ~Moravin() override;

    static const PluginSpec& makeSpec();

    void prepare (double newSampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Parameter copies, refreshed at the start of every prepare and process call.
    double peakReduction = 40.0;
    double makeupDb = 0.0;
    bool limitMode = false;
    double emphasis = 50.0;
    double drivePercent = 20.0;
    double memoryPercent = 70.0;
    double mixPercent = 100.0;
    double sampleRate = 48000.0;

    // The opto cell, linked across both channels.
    double feedback[2] { 0.0, 0.0 };     // cell output of the previous sample: the side chain
    double envelope = 0.0;
    double memoryState = 0.0;            // slow follower of the envelope that lengthens release
    double dt = 1.0 / 48000.0;
    double attackSeconds = 0.01;
    double releaseMinSeconds = 0.06;
    double releaseMaxSeconds = 2.5;
    double memoryAmount = 0.7;

    AdaaShaper tube[2];
    DcBlocker dcBlock[2];
    Biquad shelf[2];                     // emphasis high shelf, side chain only
    OptoCellCoefficients coefficients;   // derived from the knobs, kept while they stay

private:
    void readParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Moravin)
};

} // namespace mavelo
