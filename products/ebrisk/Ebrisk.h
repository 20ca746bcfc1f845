#pragma once

#include "MaveloProcessor.h"
#include "dsp/ComplexFft.h"

#include <array>
#include <complex>
#include <vector>

namespace mavelo
{

// Spectral noise suppressor: a short-time Fourier transform with 75 % overlap, a noise print
// per frequency bin (adapting, learning or frozen) and a floored Wiener gain smoothed across
// bins and over time. Both channels share one print and one set of gains. The output is one
// frame (N samples) late, which the host is told as latency.
class Ebrisk : public MaveloProcessor
{
public:
    Ebrisk();
    ~Ebrisk() override;

    static const PluginSpec& makeSpec();

    void prepare (double newSampleRate, int blockSize) override;
    void process (double** channels, int numChannels, int numSamples) override;
    ParamValueList smartScanTargets (const SmartScanResult& result) override;

    // One frame over the last N input samples of the first numChannels channels.
    void processFrame (int numChannels);

    static constexpr double powerFloor = 1.0e-20;

    double sampleRate = 48000.0;
    int fftOrder = 11;
    int fftSize = 2048;
    int hopSize = 512;
    int fifoPos = 0;          // next write position of the FIFOs, which also holds the oldest sample
    int hopCounter = 0;       // samples since the last frame
    bool firstFrame = true;   // the next frame with sound initialises the power and noise estimates
    ComplexFft fft;
    std::vector<double> window;          // square root of a periodic Hann window, N
    std::vector<double> smoothedPower;   // N/2 + 1
    std::vector<double> noisePrint;      // N/2 + 1
    std::vector<double> gains;           // N/2 + 1, smoothed gains applied to the spectrum
    std::vector<double> targetGains;     // N/2 + 1, this frame's gains before smoothing
    std::array<std::vector<double>, 2> inputFifo;
    std::array<std::vector<double>, 2> outputAccumulator;
    std::vector<std::complex<double>> spectrum;          // N: left in the real, right in the imaginary part

private:
    // Fixed per prepare, so that a frame computes no table.
    std::vector<double> synthesisWindow;                 // window * 0.5 / N: scaling and overlap-add
    std::array<int, displayCurveSize> curveBins {};      // bin read by each point of the curve
    double rise = 1.0;                                   // ADAPT's print growth per frame (3 dB/s)
    double curvePowerScale = 1.0;                        // (2 / (N * 0.6366))^2

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ebrisk)
};

} // namespace mavelo
