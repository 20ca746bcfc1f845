#pragma once

#include "MaveloProcessor.h"
#include "dsp/MidSideWidener.h"

#include <vector>

namespace mavelo
{

// Stereo widener: mid/side width with a complementary spread comb, mono below a crossover,
// centre trim, a Haas delay on the right channel and a smoothed correlation meter.
class Ulmenor : public MaveloProcessor
{
public:
    Ulmenor();
    ~Ulmenor() override;

    static const PluginSpec& makeSpec();

    void prepare (double newSampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Parameter copies, refreshed at the start of every prepare and process call.
    double width = 140.0;     // %
    double spread = 30.0;     // %
    double mono = 120.0;      // Hz
    double haas = 0.0;        // ms
    double center = 0.0;      // dB
    double out = 0.0;         // dB
    double sampleRate = 48000.0;

    // Side crossover, spread comb, mid delay line and the correlation meter (smoothed
    // correlation of the final outputs, after the Haas delay).
    MidSideWidener widener;
    std::vector<double> rightDelay;   // Haas line of the processed right channel
    int rightDelayWrite = 0;

    double smoothedCorrelation() const noexcept { return widener.correlation; }

    static constexpr double haasLineSeconds = 0.025;

private:
    void readParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ulmenor)
};

} // namespace mavelo
