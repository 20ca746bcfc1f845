// Veltrin: four Linkwitz-Riley bands, each with a linked detector whose range pulls the band
// down (negative range) or lifts it (positive range) as its level rises past the threshold.
#pragma once

#include "MaveloProcessor.h"
#include "dsp/DspBlocks.h"
#include "dsp/VectorPaths.h"

#include <array>

namespace mavelo
{

class Veltrin : public MaveloProcessor
{
public:
    static const PluginSpec& makeSpec();

    Veltrin();
    ~Veltrin() override = default;

    void prepare (double sampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;

    bool hasResponseCurve() const override { return true; }
    double responseDb (double freqHz) const override;
    std::vector<double> curveMarkers() const override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Lets the audio path use AVX2 and FMA where the processor has them (the default); tests
    // switch it off to check the baseline build of the same path.
    void allowFusedMultiplyAdd (bool allowed) noexcept;

    // The crossover frequencies the audio path uses, after clamping and spacing (for tests).
    double effectiveCrossover (int index) const noexcept;

    // Parameter indices in the order of the product description: x1..x3, then t, rg, a, r, g
    // for each band, then knee and out.
    enum ParamIndex
    {
        pX1 = 0, pX2, pX3,
        pT1, pRg1, pA1, pR1, pG1,
        pT2, pRg2, pA2, pR2, pG2,
        pT3, pRg3, pA3, pR3, pG3,
        pT4, pRg4, pA4, pR4, pG4,
        pKnee, pOut,
        numParams
    };
    static constexpr int paramsPerBand = 5;

    void readParameters();

private:
    void clearStates() noexcept;

    // The signal path for 0, 1 or 2 channels, built for the x86-64 baseline and for
    // processors with AVX2 and FMA (fused multiply-adds shorten every filter section, and the
    // gain computers run four samples at a time).
    template <int NumChannels, bool Wide>
    void processSamples (double** channels, int numSamples, std::array<double, 4>& largestAmount);
    template <int NumChannels>
    void processSamplesPortable (double** channels, int numSamples, std::array<double, 4>& largestAmount);
#if MAVELO_X86_DISPATCH
    template <int NumChannels>
    __attribute__ ((target ("avx2,fma"))) void processSamplesFused (double** channels, int numSamples,
                                                                    std::array<double, 4>& largestAmount);
#endif
    template <int NumChannels>
    void dispatchSamples (double** channels, int numSamples, std::array<double, 4>& largestAmount);
    bool fusedMultiplyAdd = false;

    // Parameter mirrors, refreshed at every prepare and process call; these construction
    // values never reach the sound.
    std::array<double, 3> crossoverHz { 396.0, 639.0, 963.0 };
    std::array<double, 4> thresholdDb { -24.0, -24.0, -24.0, -24.0 };
    std::array<double, 4> rangeDb { -6.0, -6.0, -6.0, -6.0 };
    std::array<double, 4> gainDb { 0.0, 0.0, 0.0, 0.0 };
    std::array<double, 4> attackMs { 20.0, 15.0, 10.0, 5.0 };
    std::array<double, 4> releaseMs { 200.0, 150.0, 120.0, 80.0 };
    double kneeDb = 8.0;
    double outputDb = 0.0;

    double sampleRate = 48000.0;
    FourBandCrossover crossover;
    std::array<EnvelopeFollower, 4> detectors {}; // one per band, shared by the channels

    // Scratch for one run of the staged signal path.
    static constexpr int workLength = 64;
    struct Work
    {
        alignas (32) double band[2][4][workLength];
        alignas (32) double level[4][workLength]; // workLength is a multiple of the lane width
        alignas (32) double gain[4][workLength];
    };
};

} // namespace mavelo
