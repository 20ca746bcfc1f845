// Ozzamar: four Linkwitz-Riley bands with linked soft-knee compressors, and two floating
// dynamic bells on the band sum whose depth follows a band-pass detector on the input.
#pragma once

#include "dsp/VectorPaths.h"

#include "MaveloProcessor.h"
#include "dsp/DspBlocks.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace mavelo
{

class Ozzamar : public MaveloProcessor
{
public:
    static const PluginSpec& makeSpec();

    Ozzamar();
    ~Ozzamar() override = default;

    void prepare (double sampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;

    bool hasResponseCurve() const override { return true; }
    double responseDb (double freqHz) const override;
    std::vector<double> curveMarkers() const override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // Lets the audio path use AVX2 and FMA where the processor has them (the default); tests
    // switch it off to check the baseline build of the same path.
    void allowFusedMultiplyAdd (bool allowed) noexcept;

    // Effective crossover frequencies after the audio path's clamps (read by tests).
    double effectiveCrossover (int index) const noexcept;

    // Parameter indices in the order of the product description.
    enum ParamIndex
    {
        pX1 = 0, pX2, pX3,
        pT1, pR1, pG1, pT2, pR2, pG2, pT3, pR3, pG3, pT4, pR4, pG4,
        pFaF, pFaQ, pFaT, pFaR, pFbF, pFbQ, pFbT, pFbR,
        pAtt, pRel, pKnee, pMix, pOut,
        numParams
    };

private:
    void readParameters();
    void updateCrossovers (double x1, double x2, double x3, double rate);
    void clearStates();

    // The staged signal path, built twice: for the x86-64 baseline and for processors with
    // AVX2 and FMA, where fused multiply-adds shorten every filter section.
    template <int NumChannels>
    void processSamples (double** channels, int numSamples, std::array<double, 6>& meters);
    template <int NumChannels>
    void processSamplesPortable (double** channels, int numSamples, std::array<double, 6>& meters);
#if MAVELO_X86_DISPATCH
    template <int NumChannels>
    __attribute__ ((target ("avx2,fma"))) void processSamplesFused (double** channels, int numSamples,
                                                                    std::array<double, 6>& meters);
#endif
    template <int NumChannels>
    void dispatchSamples (double** channels, int numSamples, std::array<double, 6>& meters);
    bool fusedMultiplyAdd = false;

    // Parameter cache, refreshed at every prepare and every process call.
    std::array<double, 3> crossoverHz { 396.0, 639.0, 963.0 };
    std::array<double, 4> threshDb { -20.0, -20.0, -20.0, -20.0 };
    std::array<double, 4> ratio { 3.0, 3.0, 3.0, 3.0 };
    std::array<double, 4> gainDb { 0.0, 0.0, 0.0, 0.0 };
    double attackMs = 10.0;
    double releaseMs = 120.0;
    double kneeDb = 6.0;
    double mixFraction = 1.0;
    double outDb = 0.0;
    std::array<double, 2> bellHz { 3960.0, 9630.0 };
    std::array<double, 2> bellQ { 2.0, 2.0 };
    std::array<double, 2> bellThreshDb { -30.0, -30.0 };
    std::array<double, 2> bellRangeDb { -6.0, -6.0 };

    // Read whole by the curve screen on the message thread while the audio thread writes.
    std::array<std::atomic<double>, 2> bellAmountDb { { 0.0, 0.0 } };

    double sampleRate = 48000.0;
    FourBandCrossover crossover;
    std::array<EnvelopeFollower, 4> bandEnv {};
    std::array<EnvelopeFollower, 2> bellEnv {};
    std::array<std::array<Biquad, 2>, 2> bellFilter {};   // [bell][channel]
    std::array<std::array<Biquad, 2>, 2> bellDetector {}; // [bell][channel]
    std::uint32_t bellUpdateCounter = 0;

    // Scratch for one run of the staged signal path.
    static constexpr int workLength = 64;
    struct Work
    {
        alignas (16) double input[2][workLength];
        alignas (16) double band[2][4][workLength];
        alignas (16) double level[6][workLength];
        alignas (16) double gain[4][workLength];
        alignas (16) double amount[2][workLength];
        alignas (16) double output[2][workLength];
    };

    // Per-bell design terms that stay fixed for a block (frequency and Q are block-rate).
    std::array<double, 2> bellCosW {};
    std::array<double, 2> bellAlpha {};
};

} // namespace mavelo
