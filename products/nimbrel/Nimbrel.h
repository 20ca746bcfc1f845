#pragma once

// Nimbrel: the family's channel strip. Six layers in a fixed order (equaliser, compressor,
// de-esser, harmonic exciter, opto leveller, stereo widener), each with its own switch, all set
// by eight macro knobs that fan out to the layers' settings. No latency.

#include "MaveloProcessor.h"
#include "dsp/DeEsser.h"
#include "dsp/DspBlocks.h"
#include "dsp/HarmonicExciter.h"
#include "dsp/MidSideWidener.h"


namespace mavelo
{

class Nimbrel : public MaveloProcessor
{
public:
    static constexpr int numMacros = 8;
    static constexpr int firstSwitch = 8; // on1 .. on6 are parameters 8 .. 13
    static constexpr int numLayers = 6;
    static constexpr int outIndex = 14;

    Nimbrel();
    ~Nimbrel() override;

    static const PluginSpec& makeSpec();

    void prepare (double sampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // The fan-out: the eight macros into the layer settings (no filter state, no coefficient).
    void readParameters();

    //==============================================================================
    // Layer 1: low cut, then a low shelf, four bells and a high shelf; a band at 0 dB is skipped.
    struct EqLayer
    {
        double freq[6] { 39.6, 396.0, 639.0, 963.0, 3960.0, 9630.0 };
        double gainDb[6] {};
        double q[6] { 0.7, 1.0, 1.0, 1.0, 1.0, 0.7 };
        double lowCutHz = 10.0;
        double sampleRate = 48000.0;
        Biquad filters[2][8]; // per channel: the six bands, then the two low-cut sections
    };

    // Layer 2: gate, energy lift, soft-knee compressor and soft ceiling.
    struct CompLayer
    {
        double gateDb = -60.0;
        double energy = 30.0;
        double compress = 50.0;
        double releaseMs = 120.0;
        double ceilingDb = -1.0;
        double meterCompressionDb = 0.0, meterGateDb = 0.0, meterLiftDb = 0.0;
        double sampleRate = 48000.0;
        double gainDb = 0.0; // smoothed gain
        EnvelopeFollower fast, slow, level;
        AdaaShaper clipper[2];
    };

    // Layer 3: split-band de-esser.
    struct DeEssLayer
    {
        double freq = 6390.0;
        double thresholdDb = -30.0;
        double rangeDb = 10.0;
        double meterReductionDb = 0.0;
        double sampleRate = 48000.0;
        DeEsser core; // the detectors, the splits (per channel) and the envelope
    };

    // Layer 4: four-band harmonic exciter.
    struct ExciterLayer
    {
        double x1 = 396.0, x2 = 639.0, x3 = 963.0;
        double drive[4] { 30.0, 20.0, 20.0, 35.0 };
        double character = 40.0;
        double meter[4] {};
        double sampleRate = 48000.0;
        FourBandCrossover crossover;
        // Per channel and band: the shaper, the residue's DC blocker and the band's last sample
        // (the residue's half-sample delay).
        HarmonicExciter core;
    };

    // Layer 5: the opto cell with its tube stage.
    struct OptoLayer
    {
        double peakReduction = 40.0;
        double gainDb = 0.0;
        double emphasis = 50.0;
        double drive = 20.0;
        double memory = 70.0;
        double meterReductionDb = 0.0;
        double sampleRate = 48000.0;
        double feedback[2] {};
        double env = 0.0;
        double memoryState = 0.0;
        double dt = 1.0 / 48000.0;
        double attackSec = 0.01;
        double releaseMinSec = 0.06;
        double releaseMaxSec = 2.5;
        double memoryFraction = 0.7;
        AdaaShaper tube[2];
        DcBlocker dcBlockers[2];
        Biquad shelf[2];
    };

    // Layer 6: mid/side widener (two channels only).
    struct WidenLayer
    {
        double width = 140.0;
        double spread = 30.0;
        double monoBelowHz = 120.0;
        double sampleRate = 48000.0;
        // The two high-passes at the mono corner, the comb's high-pass, the mid delay line
        // (empty until the first prepare) with its write index, and the smoothed correlation
        // (starts at 1, never reset by prepare).
        MidSideWidener core;
    };

    EqLayer eq;
    CompLayer comp;
    DeEssLayer deEss;
    ExciterLayer exciter;
    OptoLayer opto;
    WidenLayer widen;

private:
    void processEq (double** channels, int numChannels, int numSamples) noexcept;
    void processComp (double** channels, int numChannels, int numSamples) noexcept;
    void processDeEss (double** channels, int numChannels, int numSamples) noexcept;
    void processExciter (double** channels, int numChannels, int numSamples) noexcept;
    void processOpto (double** channels, int numChannels, int numSamples) noexcept;
    void processWiden (double** channels, int numSamples) noexcept;
    void publishMeters() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Nimbrel)
};

} // namespace mavelo
