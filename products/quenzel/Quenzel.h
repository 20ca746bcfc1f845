// Quenzel: a four-band harmonic enhancer. Each band of a phase-compensated crossover is driven
// into an anti-aliased biased tanh, and only what the saturation adds is mixed back into it.
#pragma once

#include "MaveloProcessor.h"
#include "dsp/DspBlocks.h"
#include "dsp/HarmonicExciter.h"

namespace mavelo
{

class Quenzel : public MaveloProcessor
{
public:
    static const PluginSpec& makeSpec();

    Quenzel();
    ~Quenzel() override = default;

    void prepare (double sampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;

    bool hasResponseCurve() const override { return true; }
    double responseDb (double freqHz) const override;
    std::vector<double> curveMarkers() const override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Crossover frequency in use (0 to 2), after the audio path's clamping and spacing (read by tests).
    double effectiveCrossover (int index) const noexcept;

    // Parameter indices in the order of the product description.
    enum ParamIndex
    {
        pX1 = 0, pX2, pX3,
        pD1, pL1, pD2, pL2, pD3, pL3, pD4, pL4,
        pChar, pOut,
        numParams
    };

private:
    void readParameters();

    // Parameter mirrors, refreshed at every prepare and process call.
    double x1 = 396.0, x2 = 639.0, x3 = 963.0;
    std::array<double, 4> bandDrive { 30.0, 15.0, 20.0, 35.0 };
    std::array<double, 4> bandLevel {};
    double character = 40.0;
    double output = 0.0;

    double sampleRate = 48000.0;
    FourBandCrossover crossover;
    HarmonicExciter exciter; // the band saturators and the residues' DC blockers, per channel and band
};

} // namespace mavelo
