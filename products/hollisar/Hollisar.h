#pragma once

// Hollisar: the family's six-band parametric equaliser. Low shelf, four peaking bells and a
// high shelf per channel, behind an optional fourth-order low cut, then the output gain.

#include "MaveloProcessor.h"
#include "dsp/DspBlocks.h"

#include <array>
#include <vector>

namespace mavelo
{

class Hollisar : public MaveloProcessor
{
public:
    static constexpr int numBands = 6;
    static constexpr int numSections = 8;      // the six bands, then the two low-cut stages
    static constexpr int lowCutStage1 = 6;
    static constexpr int lowCutStage2 = 7;
    static constexpr double lowCutOnAbove = 10.5; // Hz; the default of 10 Hz means off

    // The product description, built once and shared by every instance.
    static const PluginSpec& makeSpec();

    Hollisar();
    ~Hollisar() override;

    void prepare (double sampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;

    bool hasResponseCurve() const override;
    double responseDb (double freqHz) const override;
    std::vector<double> curveMarkers() const override;

    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Copies the live parameter values into the members below.
    void readParameters();

    //==============================================================================
    // Parameter copies, refreshed at the start of prepare and of every process call.
    std::array<double, numBands> bandHz { 39.6, 396.0, 639.0, 963.0, 3960.0, 9630.0 };
    std::array<double, numBands> gainDb {};
    std::array<double, numBands> bandQ { 0.7, 1.0, 1.0, 1.0, 1.0, 0.7 };
    double lowCutHz = 10.0;
    double outDb = 0.0;
    double sampleRate = 48000.0;
    // Per channel: 0 low shelf, 1..4 bells, 5 high shelf, 6 and 7 the low cut's two stages.
    Biquad sections[2][numSections];

private:
    // The coefficient set of band b (0..5) at the given settings, as the audio path designs it.
    static BiquadCoefficients bandDesign (int band, double freqHz, double q, double gain, double fs) noexcept;
    static BiquadCoefficients lowCutDesign (double lowCut, double fs) noexcept;
    void designSections() noexcept;

    // The settings the current coefficients were designed for; designs are skipped while
    // nothing changed.
    std::array<double, 3 * numBands + 1> designedFor {};
    double designedRate = 0.0;
};

} // namespace mavelo
